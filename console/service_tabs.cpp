#include "console/service_tabs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace kyr {
namespace {

// Places on a tab are given in twips from the tab strip's top left corner,
// which includes the row of tab captions; a page starts below that row.
constexpr int kCaptionRowTwips = 360;
constexpr int Px(int twips) {
    return twips / 15;
}
constexpr int PageY(int twips) {
    return Px(twips - kCaptionRowTwips);
}

QString Indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

QLabel* NewBoxLabel(QWidget* parent, const QString& name, const QString& text, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

struct RowNames {
    const char* frameName;
    const char* boxName;
    const char* labelName;  // only the mirror labels carry a designed name
    const char* captions[3];
};

QGroupBox* BuildIdFrame(QWidget* page, int service, const QString& caption, int left,
                        const RowNames& names, std::array<QLineEdit*, kServiceBoxCount>& boxes,
                        std::array<QLabel*, kServiceBoxCount>* labels) {
    auto* frame = new QGroupBox(caption, page);
    frame->setObjectName(Indexed(names.frameName, service));
    frame->setGeometry(Px(left), PageY(1110), Px(2145), Px(1425));
    for (int k = 0; k < 3; ++k) {
        const int index = 3 * service + k;
        const int y = Px(300 + 360 * k);
        const QString labelName = names.labelName != nullptr
                                      ? Indexed(names.labelName, index)
                                      : Indexed(names.boxName, index) + QStringLiteral("_label");
        QLabel* label = NewBoxLabel(frame, labelName, QLatin1String(names.captions[k]),
                                    QRect(Px(90), y, Px(1455), Px(285)));
        auto* box = new QLineEdit(frame);
        box->setObjectName(Indexed(names.boxName, index));
        box->setGeometry(Px(1560), y, Px(525), Px(285));
        boxes[index] = box;
        if (labels != nullptr) {
            (*labels)[index] = label;
        }
    }
    return frame;
}

void BuildServicePage(QWidget* page, int i, ServiceTabControls& c) {
    c.nameCaptions[i] = NewBoxLabel(page, Indexed("lblName", i), QStringLiteral("Service Name"),
                                    QRect(Px(2220), PageY(450), Px(1275), Px(315)));
    c.nameBoxes[i] = new QLineEdit(page);
    c.nameBoxes[i]->setObjectName(Indexed("txtName", i));
    c.nameBoxes[i]->setGeometry(Px(3510), PageY(450), Px(2355), Px(315));
    c.mirrorChecks[i] = new QCheckBox(QStringLiteral("Enable Mirror"), page);
    c.mirrorChecks[i]->setObjectName(Indexed("chkMirror", i));
    c.mirrorChecks[i]->setGeometry(Px(2760), PageY(840), Px(1600), Px(255));

    static const RowNames kIn{
        "frameIn", "txtIn", nullptr, {"Input Line ID", "Input Mux ID", "Input Program ID"}};
    static const RowNames kMirror{"frameMirror",
                                  "txtMirrorIn",
                                  "lblMirrorIn",
                                  {"Input Line ID", "Input Mux ID", "Input Program ID"}};
    static const RowNames kOut{
        "frameOut", "txtOut", nullptr, {"Output Line ID", "Output Mux ID", "Output Program ID"}};
    c.inputFrames[i] = BuildIdFrame(page, i, QStringLiteral("Input Configuration"), 210, kIn,
                                    c.inputBoxes, nullptr);
    c.mirrorFrames[i] = BuildIdFrame(page, i, QStringLiteral("Mirror Input Configuration"), 2490,
                                     kMirror, c.mirrorBoxes, &c.mirrorCaptions);
    c.outputFrames[i] = BuildIdFrame(page, i, QStringLiteral("Output Configuration"), 5520, kOut,
                                     c.outputBoxes, nullptr);
}

}  // namespace

ServiceTabControls BuildServiceTabs(QTabWidget* tabs) {
    ServiceTabControls c;
    for (int i = 0; i < kServiceCount; ++i) {
        auto* page = new QWidget(tabs);
        page->setObjectName(Indexed("SSTab1_page", i));
        BuildServicePage(page, i, c);
        tabs->addTab(page, QStringLiteral("Service %1").arg(i + 1));
    }
    tabs->setCurrentIndex(0);
    return c;
}

}  // namespace kyr
