#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <optional>

namespace kyr::sim {

// What a request body may hold. The largest request of the protocol has
// about thirty elements of at most ten attributes; these leave room for any
// of them many times over while keeping every body cheap to read.
struct XmlBounds {
    std::size_t attributesPerElement = 64;
    std::size_t elements = 4096;
    std::size_t depth = 64;
};

// The limit `body` goes beyond, named for a 400 answer, or nothing. It is one
// pass over the bytes, done before the XML reader sees them, because the
// reader's own check for repeated attributes takes time growing with the
// square of an element's attribute count. A document type declaration is
// refused as well: no request has one, and its declarations could add
// attributes that this pass cannot see.
std::optional<QString> brokenXmlBound(QByteArrayView body, const XmlBounds& bounds = {});

}  // namespace kyr::sim
