#include "kyr/junit_merge.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace kyr {
namespace {

// The text cut to the limit at a character boundary, with a note of how many
// bytes went.
QString Limited(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= kJUnitTextLimit) {
        return text;
    }
    qsizetype cut = kJUnitTextLimit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a UTF-8 sequence
    }
    return QString::fromUtf8(bytes.left(cut)) +
           QStringLiteral("\n[kyr junit merge: %1 more bytes cut, to keep the report small]")
               .arg(bytes.size() - cut);
}

struct Totals {
    int tests = 0, failures = 0, errors = 0, skipped = 0;
    double seconds = 0;
};

class Merger {
  public:
    explicit Merger(QByteArray& out) : m_writer(&out) { m_writer.setAutoFormatting(true); }

    // Copies the input's suites; notes the root's name and time.
    QString Add(const JUnitInput& input) {
        QXmlStreamReader reader(input.xml);
        bool root = true;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            if (root && !Root(reader)) {
                return input.name + QStringLiteral(": the root element is <%1>, not <testsuites>")
                                        .arg(reader.name());
            }
            root = false;
            if (reader.name() == u"testsuite") {
                if (const QString error = Suite(reader, input.name); !error.isEmpty()) {
                    return error;
                }
            }
        }
        return reader.hasError() ? Where(reader, input.name) : QString();
    }

    QString rootName;
    Totals totals;

  private:
    static QString Where(const QXmlStreamReader& reader, const QString& file) {
        return QStringLiteral("%1:%2: %3")
            .arg(file)
            .arg(reader.lineNumber())
            .arg(reader.errorString());
    }

    bool Root(const QXmlStreamReader& reader) {
        if (reader.name() != u"testsuites" && reader.name() != u"testsuite") {
            return false;
        }
        if (rootName.isNull()) {
            rootName = reader.attributes().value(QLatin1String("name")).toString();
        }
        if (reader.name() == u"testsuites") {
            totals.seconds =
                std::max(totals.seconds,
                         reader.attributes().value(QLatin1String("time")).toString().toDouble());
        }
        return true;
    }

    // The suite copied element by element up to its end, long texts cut,
    // test cases counted.
    QString Suite(QXmlStreamReader& reader, const QString& file) {
        const QString name = reader.attributes().value(QLatin1String("name")).toString();
        if (m_suites.contains(name)) {
            return QStringLiteral("%1: the suite '%2' is in %3 too (a device in two shards?)")
                .arg(file, name, m_suites.value(name));
        }
        m_suites.insert(name, file);
        int depth = 0;
        QString text;
        for (; !reader.atEnd(); reader.readNext()) {
            if (reader.isStartElement()) {
                Flush(text);
                ++depth;
                m_writer.writeStartElement(reader.name().toString());
                for (const auto& a : reader.attributes()) {
                    m_writer.writeAttribute(a.qualifiedName().toString(),
                                            Limited(a.value().toString()));
                }
                Count(reader.name());
            } else if (reader.isCharacters() && !reader.isWhitespace()) {
                text += reader.text();
            } else if (reader.isEndElement()) {
                Flush(text);
                m_writer.writeEndElement();
                if (--depth == 0) {
                    break;
                }
            }
        }
        return reader.hasError() ? Where(reader, file) : QString();
    }

    void Flush(QString& text) {
        if (!text.isEmpty()) {
            m_writer.writeCharacters(Limited(text));
            text.clear();
        }
    }

    void Count(QStringView element) {
        totals.tests += element == u"testcase" ? 1 : 0;
        totals.failures += element == u"failure" ? 1 : 0;
        totals.errors += element == u"error" ? 1 : 0;
        totals.skipped += element == u"skipped" ? 1 : 0;
    }

    QXmlStreamWriter m_writer;
    QHash<QString, QString> m_suites;
};

QByteArray Attribute(const char* name, const QByteArray& value) {
    QByteArray escaped = value;
    escaped.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
    return QByteArray(" ") + name + "=\"" + escaped + "\"";
}

}  // namespace

JUnitMergeResult MergeJUnitReports(const std::vector<JUnitInput>& inputs) {
    JUnitMergeResult result;
    QByteArray suites;
    Merger merger(suites);
    for (const JUnitInput& input : inputs) {
        if (const QString error = merger.Add(input); !error.isEmpty()) {
            result.error = error;
            return result;
        }
    }
    // The root's counts are known only now, so it is written around the suites.
    const Totals& t = merger.totals;
    result.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                 Attribute("name", merger.rootName.toUtf8()) +
                 Attribute("tests", QByteArray::number(t.tests)) +
                 Attribute("failures", QByteArray::number(t.failures)) +
                 Attribute("errors", QByteArray::number(t.errors)) +
                 Attribute("skipped", QByteArray::number(t.skipped)) +
                 Attribute("time", QByteArray::number(t.seconds, 'f', 3)) + ">" + suites +
                 "\n</testsuites>\n";
    return result;
}

}  // namespace kyr
