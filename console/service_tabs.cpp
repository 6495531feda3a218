#include "console/service_tabs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "console/box_label.h"
#include "console/placement.h"
#include "console/service_tab_strip.h"
#include "util/to_index.h"

namespace kyr {
namespace {

// Places on a tab are given in twips from the tab strip's top left corner,
// which includes the row of tab captions. Where a page starts below that row
// is the style's choice, so each control keeps its place in the strip and
// the strip moves it onto the page (ServiceTabStrip::PlacePages).
template <typename W>
W* PlaceInStrip(W* widget, const QString& name, int x, int stripY, int w, int h) {
    Place(widget, name, x, stripY, w, h);
    widget->setProperty(ServiceTabStrip::kStripY, stripY);
    return widget;
}

struct RowNames {
    const char* frameName;
    const char* boxName;
    const char* labelName;  // only the mirror labels carry a designed name
    const char* captions[3];
};

QGroupBox* BuildIdFrame(QWidget* page, int service, const QString& caption, int left,
                        const RowNames& names, std::array<QLineEdit*, kServiceBoxCount>& boxes,
                        std::array<QLabel*, kServiceBoxCount>& labels) {
    auto* frame = PlaceInStrip(new QGroupBox(caption, page), Indexed(names.frameName, service),
                               Px(left), Px(1110), Px(2145), Px(1425));
    for (int k = 0; k < 3; ++k) {
        const int index = 3 * service + k;
        const int y = Px(300 + 360 * k);
        const QString labelName = names.labelName != nullptr
                                      ? Indexed(names.labelName, index)
                                      : Indexed(names.boxName, index) + QStringLiteral("_label");
        QLabel* label = NewBoxLabel(frame, labelName, QLatin1String(names.captions[k]), Px(90), y,
                                    Px(1455), Px(285));
        auto* box = Place(new QLineEdit(frame), Indexed(names.boxName, index), Px(1560), y, Px(525),
                          Px(285));
        boxes[ToIndex(index)] = box;
        labels[ToIndex(index)] = label;
    }
    return frame;
}

void BuildServicePage(QWidget* page, int i, ServiceTabControls& c) {
    const std::size_t at = ToIndex(i);
    c.nameCaptions[at] = NewBoxLabel(page, Indexed("lblName", i), QStringLiteral("Service Name"),
                                     Px(2220), Px(450), Px(1275), Px(315));
    c.nameCaptions[at]->setProperty(ServiceTabStrip::kStripY, Px(450));
    c.nameBoxes[at] = PlaceInStrip(new QLineEdit(page), Indexed("txtName", i), Px(3510), Px(450),
                                   Px(2355), Px(315));
    c.mirrorChecks[at] =
        PlaceInStrip(new QCheckBox(QStringLiteral("Enable Mirror"), page), Indexed("chkMirror", i),
                     Px(2760), Px(840), Px(1600), Px(255));

    static const RowNames kIn{
        "frameIn", "txtIn", nullptr, {"Input Line ID", "Input Mux ID", "Input Program ID"}};
    static const RowNames kMirror{"frameMirror",
                                  "txtMirrorIn",
                                  "lblMirrorIn",
                                  {"Input Line ID", "Input Mux ID", "Input Program ID"}};
    static const RowNames kOut{
        "frameOut", "txtOut", nullptr, {"Output Line ID", "Output Mux ID", "Output Program ID"}};
    c.inputFrames[at] = BuildIdFrame(page, i, QStringLiteral("Input Configuration"), 210, kIn,
                                     c.inputBoxes, c.inputCaptions);
    c.mirrorFrames[at] = BuildIdFrame(page, i, QStringLiteral("Mirror Input Configuration"), 2490,
                                      kMirror, c.mirrorBoxes, c.mirrorCaptions);
    c.outputFrames[at] = BuildIdFrame(page, i, QStringLiteral("Output Configuration"), 5520, kOut,
                                      c.outputBoxes, c.outputCaptions);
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
    if (auto* strip = qobject_cast<ServiceTabStrip*>(tabs)) {
        strip->PlacePages();
    }
    return c;
}

}  // namespace kyr
