// Markup, quotes and line breaks typed into any box of the console, or sent
// back by the device as session values, must never change the shape of a
// request: the XML of every body keeps its elements and attributes, the HTTP
// head keeps its lines, the settings file keeps its sections and keys. And the
// login password never shows on screen, on the clipboard or in a file.

#include <QCheckBox>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <array>

#include "console_driver.h"
#include "device_answers.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"
#include "sim_process.h"

using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::AttributeValue;
using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;

namespace {

// The nine id boxes of service 1: input, output and mirror input line, mux, program.
constexpr int kIdBoxes = 9;
const std::array<QString, kIdBoxes> kIdBoxNames{
    QStringLiteral("txtIn_0"),       QStringLiteral("txtIn_1"),
    QStringLiteral("txtIn_2"),       QStringLiteral("txtOut_0"),
    QStringLiteral("txtOut_1"),      QStringLiteral("txtOut_2"),
    QStringLiteral("txtMirrorIn_0"), QStringLiteral("txtMirrorIn_1"),
    QStringLiteral("txtMirrorIn_2"),
};
const QStringList kSectionKeys{
    QStringLiteral("Service_Name"),         QStringLiteral("Input_Line_ID"),
    QStringLiteral("Input_Mux_ID"),         QStringLiteral("Input_Pgm_ID"),
    QStringLiteral("Output_Line_ID"),       QStringLiteral("Output_Mux_ID"),
    QStringLiteral("Output_Pgm_ID"),        QStringLiteral("Mirror_Enable"),
    QStringLiteral("Mirror_Input_Line_ID"), QStringLiteral("Mirror_Input_Mux_ID"),
    QStringLiteral("Mirror_Input_Pgm_ID"),
};

// Login, logout, a splice in, a splice out and the four output mux buttons.
constexpr int kRequestsPerRun = 8;

// What the operator types, box by box, and what the device answers a login with.
struct Typed {
    QString user, password, ip, port, name;
    std::array<QString, kIdBoxes> ids;
    QString sid, manager;
};

// What one run of the console sent and showed.
struct Run {
    QList<QByteArray> requests;
    QString loginTx;
    std::string sessionId, managerId;
    QString settingsFile;
};

QString TrimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) {
        ++first;
    }
    while (last > first && text[last - 1] == QLatin1Char(' ')) {
        --last;
    }
    return text.mid(first, last - first);
}

// What an XML parser reads back from an attribute value: line ends made one
// LF, then each LF and TAB a space.
QString AsReadBack(QString value) {
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    value.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return value;
}

QString XmlEscaped(QString value) {
    value.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    value.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    value.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    value.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return value;
}

// A header value as the console writes it: control characters dropped, then trimmed.
QString HeaderValue(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) {
            kept += c;
        }
    }
    return TrimSpaces(kept);
}

// The text between the first quote after key and the next quote (or the end).
QString QuotedValueAfter(const QString& text, const QString& key) {
    const qsizetype at = text.indexOf(key);
    const qsizetype open = at < 0 ? -1 : text.indexOf(QLatin1Char('"'), at);
    if (open < 0) {
        return {};
    }
    const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
    return text.mid(open + 1, close < 0 ? -1 : close - open - 1);
}

QString LoginAnswerBody(const Typed& typed) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"G1000\" "
               "status=\"ok\">\r\n  <session sid=\"%1\" manager-id=\"%2\" />\r\n</response>\r\n")
        .arg(typed.sid, typed.manager);
}

QByteArray HeadOf(const QByteArray& request) {
    return request.left(request.indexOf("\r\n\r\n"));
}
QByteArray BodyOf(const QByteArray& request) {
    return request.mid(request.indexOf("\r\n\r\n") + 4);
}

struct Attribute {
    QString element, name, value;
};

// A body as an XML parser sees it: its tokens (element and attribute names,
// anything else that is not blank) and every attribute with its value.
struct Parsed {
    bool wellFormed = false;
    QString error;
    QStringList shape;
    QList<Attribute> attributes;
};

Parsed Parse(const QByteArray& body) {
    Parsed parsed;
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                QString token = QLatin1Char('<') + reader.name().toString();
                const QXmlStreamAttributes attributes = reader.attributes();
                for (const QXmlStreamAttribute& a : attributes) {
                    token += QLatin1Char(' ') + a.qualifiedName().toString();
                    parsed.attributes.append({reader.name().toString(),
                                              a.qualifiedName().toString(), a.value().toString()});
                }
                parsed.shape.append(token);
                break;
            }
            case QXmlStreamReader::EndElement:
                parsed.shape.append(QStringLiteral("</") + reader.name().toString());
                break;
            case QXmlStreamReader::Characters:
                if (!reader.isWhitespace()) {
                    parsed.shape.append(QStringLiteral("text ") + reader.text().toString());
                }
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
            case QXmlStreamReader::ProcessingInstruction:
                parsed.shape.append(reader.tokenString());
                break;
            default:
                break;
        }
    }
    parsed.wellFormed = !reader.hasError();
    parsed.error = reader.errorString();
    return parsed;
}

// The boxes and the device's session values filled with marked plain words.
Typed PlainTyped() {
    Typed plain{QStringLiteral("plainUser"),    QStringLiteral("plainPassword"),
                QStringLiteral("127.0.0.1"),    QStringLiteral("8080"),
                QStringLiteral("plainName"),    {},
                QStringLiteral("plainSession"), QStringLiteral("plainManager")};
    for (std::size_t k = 0; k < kIdBoxes; ++k) {
        plain.ids[k] = QStringLiteral("plainId%1").arg(k);
    }
    return plain;
}

// The same boxes with the payload inside each value and spaces around it.
Typed InjectedTyped(const QString& payload) {
    auto wrap = [&payload](const QString& stem) {
        return QLatin1Char(' ') + stem + payload + stem.toLower() + QLatin1Char(' ');
    };
    Typed typed{wrap(QStringLiteral("U")),
                wrap(QStringLiteral("W")),
                wrap(QStringLiteral("H")),
                wrap(QStringLiteral("P")),
                wrap(QStringLiteral("N")),
                {},
                QStringLiteral("S") + payload + QLatin1Char('s'),
                QStringLiteral("M") + payload + QLatin1Char('m')};
    for (std::size_t k = 0; k < kIdBoxes; ++k) {
        typed.ids[k] = wrap(QStringLiteral("I%1X").arg(k));
    }
    return typed;
}

void ConnectTo(ConsoleDriver& c, quint16 port) {
    c.setText(QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"));
    c.setText(QStringLiteral("txtPort"), QString::number(port));
    c.click(QStringLiteral("cmdConnect"));
    QTRY_COMPARE_WITH_TIMEOUT(c.text(QStringLiteral("lblStat")), QStringLiteral("Connected"),
                              kPatience);
}

// Runs the console against a loopback peer with these entries: connect, type,
// log in, log out, splice in and out, press the four mux buttons, save.
void RunConsole(const Typed& typed, const QString& folder, Run& run) {
    LoopbackPeer peer;
    run.settingsFile = folder + QStringLiteral("/TestApp.ini");
    ConsoleDriver c(std::filesystem::path(run.settingsFile.toStdU16String()));
    MessageBoxWatcher boxes;
    ConnectTo(c, peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(peer.hasClient(), kPatience);

    // Read when each request is framed, so typed after connecting.
    c.setText(QStringLiteral("txtIP"), typed.ip);
    c.setText(QStringLiteral("txtPort"), typed.port);
    c.setText(QStringLiteral("txtUser"), typed.user);
    c.setText(QStringLiteral("txtPass"), typed.password);
    c.setText(QStringLiteral("txtName_0"), typed.name);
    for (std::size_t k = 0; k < kIdBoxes; ++k) {
        c.setText(kIdBoxNames[k], typed.ids[k]);
    }
    c.find<QCheckBox>(QStringLiteral("chkMirror_0"))->setChecked(true);

    c.click(QStringLiteral("cmdLogIn"));
    run.loginTx = c.text(QStringLiteral("txtTx"));
    QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), 1, kPatience);
    peer.send(kyr::test::HttpOk(LoginAnswerBody(typed).toUtf8()));
    const QString expectedSid =
        QuotedValueAfter(LoginAnswerBody(typed), QStringLiteral("session sid="));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(c.window().State().session.sessionId),
                              expectedSid, kPatience);
    run.sessionId = c.window().State().session.sessionId;
    run.managerId = c.window().State().session.managerId;

    c.click(QStringLiteral("cmdLogOut"));
    c.select(QStringLiteral("cmbSrc_0"), 1);
    c.select(QStringLiteral("cmbDes_0"), 1);
    c.click(QStringLiteral("cmbSplice"));
    c.click(QStringLiteral("cmdHome"));
    for (int i = 0; i < 4; ++i) {
        c.click(QStringLiteral("Command1_%1").arg(i));
    }
    QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), kRequestsPerRun, kPatience);
    QVERIFY(boxes.seen().isEmpty());

    c.click(QStringLiteral("cmdSave"));
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen()[0].text, QStringLiteral("Your settings have been saved to a INI file."));
    run.requests = peer.requests();
}

// The head keeps its nine lines; only the Host line and the length may differ
// from the plain request's.
void CheckHead(const QByteArray& plainRequest, const QByteArray& request, const QString& host,
               const QString& port) {
    const QByteArray head = HeadOf(request);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> plainLines = HeadOf(plainRequest).split('\n');
    QCOMPARE(lines.size(), 9);
    QCOMPARE(head.count('\r'), 8);  // every line ends in CRLF; no other CR
    QCOMPARE(lines.size(), plainLines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].chopped(i + 1 < lines.size() ? 1 : 0);
        const QByteArray plainLine = plainLines[i].chopped(i + 1 < lines.size() ? 1 : 0);
        if (line.startsWith("Host: ")) {
            const QString expected =
                QStringLiteral("Host: %1:%2")
                    .arg(host.isEmpty() ? QStringLiteral("127.0.0.1") : host, port);
            QCOMPARE(QString::fromUtf8(line), expected);
            QVERIFY(plainLine.startsWith("Host: "));
        } else if (line.startsWith("Content-Length: ")) {
            QCOMPARE(line.mid(16).toLongLong(), BodyOf(request).size());
            QVERIFY(plainLine.startsWith("Content-Length: "));
        } else {
            QCOMPARE(line, plainLine);
        }
    }
}

// The body has the plain body's elements and attributes in the same order;
// where the plain body had a marked plain word, it has what was typed or
// answered in its place, as a parser reads it back; elsewhere the same value.
void CheckBody(const QByteArray& plainRequest, const QByteArray& request,
               const QHash<QString, QString>& expectedFor) {
    const Parsed plain = Parse(BodyOf(plainRequest));
    const Parsed parsed = Parse(BodyOf(request));
    QVERIFY2(plain.wellFormed, qPrintable(plain.error));
    QVERIFY2(parsed.wellFormed, qPrintable(parsed.error + QStringLiteral(" in\n") +
                                           QString::fromUtf8(BodyOf(request))));
    QCOMPARE(parsed.shape, plain.shape);
    QCOMPARE(parsed.attributes.size(), plain.attributes.size());
    for (qsizetype i = 0; i < parsed.attributes.size(); ++i) {
        const Attribute& a = parsed.attributes[i];
        const Attribute& p = plain.attributes[i];
        if (a.name == QStringLiteral("time")) {
            continue;  // the clock, not the operator's
        }
        const auto expected = expectedFor.constFind(p.value);
        QCOMPARE(a.value, expected != expectedFor.cend() ? *expected : p.value);
    }
}

// The settings file: eight sections of the eleven keys, nothing else.
void CheckSettingsFile(const QString& file) {
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    QCOMPARE(lines.size(), 8 * (1 + kSectionKeys.size()));
    for (int n = 1; n <= 8; ++n) {
        const qsizetype at = (n - 1) * (1 + kSectionKeys.size());
        QCOMPARE(lines[at], QStringLiteral("[Service_%1]").arg(n));
        for (qsizetype k = 0; k < kSectionKeys.size(); ++k) {
            QVERIFY2(lines[at + 1 + k].startsWith(kSectionKeys[k] + QLatin1Char('=')),
                     qPrintable(lines[at + 1 + k]));
        }
    }
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class InjectionTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void typedAndAnsweredTextNeverChangesARequest_data();
    void typedAndAnsweredTextNeverChangesARequest();
    void passwordStaysOffScreenClipboardAndDisk();

  private:
    QTemporaryDir m_plainFolder;
    Run m_plain;
};

void InjectionTest::initTestCase() {
    QVERIFY(m_plainFolder.isValid());
    RunConsole(PlainTyped(), m_plainFolder.path(), m_plain);
    QCOMPARE(m_plain.requests.size(), kRequestsPerRun);
}

void InjectionTest::typedAndAnsweredTextNeverChangesARequest_data() {
    QTest::addColumn<QString>("payload");
    QTest::newRow("double quote") << QStringLiteral("\"");
    QTest::newRow("less-than") << QStringLiteral("<");
    QTest::newRow("greater-than") << QStringLiteral(">");
    QTest::newRow("ampersand") << QStringLiteral("&");
    QTest::newRow("tag end") << QStringLiteral("/>");
    QTest::newRow("CR") << QStringLiteral("\r");
    QTest::newRow("LF") << QStringLiteral("\n");
    QTest::newRow("TAB") << QStringLiteral("\t");
    QTest::newRow("attribute break-out") << QStringLiteral("\" injected=\"1");
    QTest::newRow("element break-out") << QStringLiteral("\"/><injected a=\"1\"/><x y=\"");
    QTest::newRow("comment and CDATA") << QStringLiteral("<!-- x --><![CDATA[y]]>");
    QTest::newRow("entities") << QStringLiteral("&amp;&lt;&#34;&#x3C;");
    QTest::newRow("header line") << QStringLiteral("\r\nX-Injected: 1\r\n");
    QTest::newRow("second request")
        << QStringLiteral("\r\n\r\nPOST /xmlrq HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    QTest::newRow("settings section")
        << QStringLiteral("\r\n[Service_2]\r\nService_Name=Injected\r\n");
    QTest::newRow("all at once") << QStringLiteral("\" < & /> > \r\n");
}

void InjectionTest::typedAndAnsweredTextNeverChangesARequest() {
    QFETCH(QString, payload);
    const Typed typed = InjectedTyped(payload);
    QTemporaryDir folder;
    Run run;
    RunConsole(typed, folder.path(), run);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The session values are what the intake took out of the answer.
    const QString answer = LoginAnswerBody(typed);
    const QString sid = QuotedValueAfter(answer, QStringLiteral("session sid="));
    const QString manager = QuotedValueAfter(answer, QStringLiteral("manager-id="));
    QCOMPARE(QString::fromStdString(run.sessionId), sid);
    QCOMPARE(QString::fromStdString(run.managerId), manager);

    const Typed plain = PlainTyped();
    QHash<QString, QString> expectedFor{
        {plain.user, AsReadBack(TrimSpaces(typed.user))},
        {plain.password, AsReadBack(TrimSpaces(typed.password))},
        {plain.sid, AsReadBack(sid)},
        {plain.manager, AsReadBack(manager)},  // the farmer id is a copy of it
    };
    for (std::size_t k = 0; k < kIdBoxes; ++k) {
        expectedFor.insert(plain.ids[k], AsReadBack(TrimSpaces(typed.ids[k])));
    }

    QCOMPARE(run.requests.size(), m_plain.requests.size());
    for (qsizetype i = 0; i < run.requests.size(); ++i) {
        const QByteArray id = AttributeValue(run.requests[i], "request id");
        QCOMPARE(id, AttributeValue(m_plain.requests[i], "request id"));
        CheckHead(m_plain.requests[i], run.requests[i], HeaderValue(typed.ip),
                  HeaderValue(typed.port));
        if (QTest::currentTestFailed()) {
            qWarning("in request %s", id.constData());
            return;
        }
        CheckBody(m_plain.requests[i], run.requests[i], expectedFor);
        if (QTest::currentTestFailed()) {
            qWarning("in request %s", id.constData());
            return;
        }
    }

    // The TX pane shows the login as sent, its password value masked whole.
    const QByteArray login = run.requests.first();
    const QByteArray key = "password=\"";
    const qsizetype from = login.indexOf(key) + key.size();
    const qsizetype to = login.indexOf('"', from);
    QByteArray masked = login;
    masked.replace(from, to - from, QByteArray(to - from, '*'));
    QCOMPARE(run.loginTx, QString::fromUtf8(masked));
    const QString password = TrimSpaces(typed.password);
    QVERIFY(!run.loginTx.contains(password));
    QVERIFY(!run.loginTx.contains(XmlEscaped(password)));

    // Saved and loaded again, every box holds what was typed (line breaks as
    // spaces), and the other services are untouched.
    CheckSettingsFile(run.settingsFile);
    if (QTest::currentTestFailed()) {
        return;
    }
    auto asSaved = [](const QString& box) {
        QString value = TrimSpaces(box);
        value.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        return TrimSpaces(value);
    };
    ConsoleDriver reloaded(std::filesystem::path(run.settingsFile.toStdU16String()));
    QCOMPARE(reloaded.text(QStringLiteral("txtName_0")), asSaved(typed.name));
    for (std::size_t k = 0; k < kIdBoxes; ++k) {
        QCOMPARE(reloaded.text(kIdBoxNames[k]), asSaved(typed.ids[k]));
    }
    QVERIFY(reloaded.find<QCheckBox>(QStringLiteral("chkMirror_0"))->isChecked());
    QCOMPARE(reloaded.text(QStringLiteral("txtName_1")), QStringLiteral("Service_2"));
    QCOMPARE(reloaded.text(QStringLiteral("txtIn_3")), QStringLiteral("1/2i"));
    QVERIFY(!reloaded.find<QCheckBox>(QStringLiteral("chkMirror_1"))->isChecked());
}

void InjectionTest::passwordStaysOffScreenClipboardAndDisk() {
    const QString password = QStringLiteral("Pw&<\"/>secret");
    const QString escaped = XmlEscaped(password);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString log = folder.filePath(QStringLiteral("exchanges.jsonl"));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--log"), log}, password));
    ConsoleDriver c(
        std::filesystem::path(folder.filePath(QStringLiteral("TestApp.ini")).toStdU16String()));
    MessageBoxWatcher boxes;
    ConnectTo(c, sim.port());

    c.setText(QStringLiteral("txtPass"), QStringLiteral("  ") + password + QLatin1Char(' '));
    c.click(QStringLiteral("cmdLogIn"));
    // The simulator opens a session only for the right password.
    QTRY_VERIFY_WITH_TIMEOUT(!c.window().State().session.sessionId.empty(), kPatience);
    QVERIFY(QTest::qWaitFor(
        [&] { return !sim.waitForLine(QStringLiteral("login Admin: session"), 0).isEmpty(); },
        kPatience));

    const QString tx = c.text(QStringLiteral("txtTx"));
    QVERIFY(tx.contains(
        QStringLiteral("password=\"%1\"").arg(QString(escaped.size(), QLatin1Char('*')))));
    c.click(QStringLiteral("cmdTxCopy"));
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, tx);

    c.click(QStringLiteral("cmdLogOut"));
    QVERIFY(QTest::qWaitFor(
        [&] { return !sim.waitForLine(QStringLiteral("logout: session"), 0).isEmpty(); },
        kPatience));
    c.click(QStringLiteral("cmdSave"));
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(sim.isHealthy());

    const QStringList secrets{password, escaped, QStringLiteral("secret")};
    for (const QString& secret : secrets) {
        QVERIFY2(!tx.contains(secret), qPrintable(secret));
        QVERIFY2(!copied.contains(secret), qPrintable(secret));
        QVERIFY2(!c.text(QStringLiteral("txtTx")).contains(secret), qPrintable(secret));
        QVERIFY2(!c.text(QStringLiteral("txtRx")).contains(secret), qPrintable(secret));
    }

    // Every file in the folder: the settings file and the simulator's log among them.
    QStringList files;
    QDirIterator walk(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        files.append(walk.next());
    }
    QVERIFY(files.contains(log));
    QVERIFY(files.contains(folder.filePath(QStringLiteral("TestApp.ini"))));
    for (const QString& file : files) {
        const QByteArray bytes = ReadAll(file);
        QVERIFY(!bytes.isEmpty());
        for (const QString& secret : secrets) {
            QVERIFY2(!bytes.contains(secret.toUtf8()),
                     qPrintable(file + QStringLiteral(": ") + secret));
        }
    }

    // The log did record the login, with its password masked.
    bool loggedLogin = false;
    for (const QByteArray& line : ReadAll(log).split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        const QString text = entry.value(QStringLiteral("text")).toString();
        if (entry.value(QStringLiteral("direction")).toString() == QStringLiteral("rx") &&
            text.contains(QStringLiteral("<request id=\"G1000\""))) {
            loggedLogin = text.contains(QStringLiteral("password=\"***\""));
        }
    }
    QVERIFY(loggedLogin);
}

QTEST_MAIN(InjectionTest)
#include "injection_test.moc"
