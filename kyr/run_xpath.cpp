#include "kyr/run_xpath.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <vector>

#include "text/xml_bounds.h"

namespace kyr {

namespace {

// Tokens read between two looks at the clock.
constexpr int kTokensPerClockCheck = 256;

}  // namespace

XPathFound EvaluateXPath(std::string_view body, const XPathQuery& query,
                         std::chrono::steady_clock::time_point deadline) {
    // The reader would take minutes over a start tag of 100,000 attributes,
    // all inside one token, where no clock is looked at.
    if (const auto beyond = XmlBeyondLimits(body)) {
        XPathFound refused;
        refused.wellFormed = false;
        refused.error = "it is not read, being beyond the XML limits: " + *beyond;
        return refused;
    }
    std::vector<QString> wanted;
    for (const std::string& element : query.elements) {
        wanted.push_back(QString::fromStdString(element));
    }
    const QString attribute = QString::fromStdString(query.attribute);
    QXmlStreamReader xml(QByteArray(body.data(), static_cast<qsizetype>(body.size())));

    XPathFound found;
    std::vector<QString> open;   // the names of the elements open now, outermost first
    std::size_t matchDepth = 0;  // while inside a matched element: its depth
    QString text;
    int tokens = 0;
    while (!xml.atEnd()) {
        if (++tokens % kTokensPerClockCheck == 0 && std::chrono::steady_clock::now() > deadline) {
            found.wellFormed = false;
            found.values.clear();
            found.error =
                "reading it took longer than the step's time (--timeout); stopped at "
                "line " +
                std::to_string(xml.lineNumber());
            return found;
        }
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            open.push_back(xml.name().toString());
            if (open != wanted) {
                continue;
            }
            if (!attribute.isEmpty()) {
                if (xml.attributes().hasAttribute(attribute)) {
                    found.values.push_back(
                        xml.attributes().value(attribute).toString().toStdString());
                }
            } else if (matchDepth == 0) {
                matchDepth = open.size();
                text.clear();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (matchDepth != 0 && open.size() == matchDepth) {
                found.values.push_back(text.toStdString());
                matchDepth = 0;
            }
            open.pop_back();
        } else if (token == QXmlStreamReader::Characters && matchDepth != 0) {
            text += xml.text();  // the element's string value: all text below it
        }
    }
    if (xml.hasError()) {
        found.wellFormed = false;
        found.values.clear();
        found.error = QStringLiteral("%1 at line %2, column %3")
                          .arg(xml.errorString())
                          .arg(xml.lineNumber())
                          .arg(xml.columnNumber())
                          .toStdString();
    }
    return found;
}

}  // namespace kyr
