#include "sim/xml_bounds.h"

namespace kyr::sim {
namespace {

// Walks the markup only as far as counting needs: comments, CDATA sections
// and processing instructions are stepped over whole, quoted attribute values
// are stepped over inside tags. A body that is not well-formed may be counted
// loosely here; the XML reader refuses it afterwards anyway.
class BoundsScan {
  public:
    BoundsScan(QByteArrayView body, const XmlBounds& bounds) : m_body(body), m_bounds(bounds) {}

    std::optional<QString> run() {
        while (m_at < m_body.size()) {
            if (m_body[m_at] != '<') {
                ++m_at;
                continue;
            }
            if (auto broken = markup()) {
                return broken;
            }
        }
        return std::nullopt;
    }

  private:
    std::optional<QString> markup() {
        const QByteArrayView rest = m_body.sliced(m_at);
        if (rest.startsWith("<!--")) {
            skipPast("-->");
        } else if (rest.startsWith("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.startsWith("<!")) {
            return QStringLiteral("a document type declaration is not accepted");
        } else if (rest.startsWith("<?")) {
            skipPast("?>");
        } else if (rest.startsWith("</")) {
            m_depth = m_depth > 0 ? m_depth - 1 : 0;
            skipPast(">");
        } else {
            return startTag();
        }
        return std::nullopt;
    }

    std::optional<QString> startTag() {
        if (++m_elements > m_bounds.elements) {
            return QStringLiteral("more than %1 elements").arg(m_bounds.elements);
        }
        if (++m_depth > m_bounds.depth) {
            return QStringLiteral("elements nested deeper than %1").arg(m_bounds.depth);
        }
        std::size_t attributes = 0;
        char quote = 0;
        char last = 0;
        for (++m_at; m_at < m_body.size(); ++m_at) {
            const char c = m_body[m_at];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=' && ++attributes > m_bounds.attributesPerElement) {
                return QStringLiteral("more than %1 attributes in one element")
                    .arg(m_bounds.attributesPerElement);
            } else if (c == '>') {
                ++m_at;
                break;
            }
            last = c;
        }
        if (last == '/') {
            --m_depth;  // an empty-element tag closes itself
        }
        return std::nullopt;
    }

    void skipPast(QByteArrayView end) {
        const auto found = m_body.indexOf(end, m_at + 1);
        m_at = found < 0 ? m_body.size() : found + end.size();
    }

    QByteArrayView m_body;
    const XmlBounds& m_bounds;
    qsizetype m_at = 0;
    std::size_t m_elements = 0;
    std::size_t m_depth = 0;
};

}  // namespace

std::optional<QString> brokenXmlBound(QByteArrayView body, const XmlBounds& bounds) {
    return BoundsScan(body, bounds).run();
}

}  // namespace kyr::sim
