/*
 * Exercises the QML widget kit by loading small scenes into real windows and checking pixels,
 * properties, clicks and keys. Scene builds each one with the app's engine setup and shows it over
 * a fixed background colour; it also aims pointer events and grabs the window. over_background and
 * expect_near turn translucent colours into the expected on-screen colour and compare them within
 * a tolerance. Other tests cover keyboard focus in row lists, focus handoff and dialogs, and write
 * a gallery picture to disk. The last ones check that FramePace and the orb item draw like
 * paint_orb and ask for frames only when needed; the orb tests pause the shared ui clock and
 * resume it before they end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>

#include "app_test_support.hpp"
#include "frame/qml_engine.hpp"
#include "kit/frame_pace.hpp"
#include "kit/orb.hpp"
#include "kit/progress.hpp"
#include "kit/ui_clock.hpp"
#include "kit/widgets.hpp"

using tovel::testing::find_item;

namespace {

// Window colour of every scene; pixel checks compare against it wherever nothing is drawn.
const QColor kBackground("#16171c");

// Loads QML text importing the Tidyvane module into a shown window of its own.
class Scene {
public:
    // Prefixes the imports and creates the component, then hangs the root under the window's
    // content item. It waits for exposure so later grabs see painted content. On a load error it
    // records a failure and leaves root_ null, which tests check before use.
    explicit Scene(const QByteArray& qml, QSize size = {400, 200}) {
        tovel::app::prepare_engine(engine_);
        QQmlComponent component(&engine_);
        // The qrc URL is the component's base URL, so relative URLs written in the scene resolve
        // against it.
        component.setData("import QtQuick\nimport Tidyvane\n" + qml, QUrl("qrc:/qt/qml/Tidyvane/test_scene.qml"));
        root_ = qobject_cast<QQuickItem*>(component.create());
        if (!root_) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window_.setColor(kBackground);
        window_.resize(size);
        root_->setParentItem(window_.contentItem());
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_, tovel::testing::DEFAULT_WAIT_MS));
    }
    // create() hands the object to the caller, so the scene deletes it, before its window and
    // engine members are destroyed.
    ~Scene() { delete root_; }

    // Looks up a descendant by objectName. A missing name fails the test but still returns null,
    // so callers assert before dereferencing.
    QQuickItem* item(const char* name) const {
        auto* found = find_item(root_, QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Maps the item's middle into window coordinates, where QTest pointer events are aimed.
    QPoint centre(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void hover(QQuickItem* item) { hover_at(centre(item)); }
    // The short wait lets the event loop deliver the move and repaint before hover state or pixels
    // are read.
    void hover_at(QPoint p) {
        QTest::mouseMove(&window_, p);
        QTest::qWait(20);
    }
    void click(QQuickItem* item) { QTest::mouseClick(&window_, Qt::LeftButton, {}, centre(item)); }
    QImage grab() { return window_.grabWindow(); }
    // Grabs the whole window on every call, so it reflects the latest frame; local is in the
    // item's own coordinates.
    QColor pixel(QQuickItem* item, QPointF local) { return grab().pixelColor(item->mapToScene(local).toPoint()); }
    QQuickWindow& window() { return window_; }
    QQuickItem* root() const { return root_; }

private:
    QQmlEngine engine_;
    QQuickWindow window_;
    QQuickItem* root_ = nullptr;
};

// Blends per channel as c × a + background × (1 − a); white at alpha 0.15 gives 0.15 + 0.85 × the
// background channel.
QColor over_background(QColor c) {
    const double a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + kBackground.redF() * (1 - a), c.greenF() * a + kBackground.greenF() * (1 - a),
                            c.blueF() * a + kBackground.blueF() * (1 - a));
}

// Compares red, green and blue separately, each within tolerance steps of 255, to absorb
// antialiasing and rounding; alpha is not compared.
void expect_near(QColor got, QColor want, int tolerance = 3) {
    EXPECT_NEAR(got.red(), want.red(), tolerance) << got.name().toStdString() << " vs " << want.name().toStdString();
    EXPECT_NEAR(got.green(), want.green(), tolerance) << got.name().toStdString() << " vs " << want.name().toStdString();
    EXPECT_NEAR(got.blue(), want.blue(), tolerance) << got.name().toStdString() << " vs " << want.name().toStdString();
}

}  // namespace

TEST(KitWidgets, ButtonsChangeUnderThePointerAndClickOnce) {
    Scene s(R"QML(
Item {
    width: 400; height: 200
    property int iconClicks: 0
    property int ctaClicks: 0
    property int offClicks: 0
    IconButton { objectName: "lo-reveal:0"; x: 10; y: 10; icon: "icons/folder-open.svg"; onClicked: iconClicks++ }
    IconButton { objectName: "lo-reveal:1"; x: 50; y: 10; icon: "icons/folder-open.svg" }
    CtaButton { objectName: "scan"; x: 10; y: 60; text: "Scan"; onClicked: ctaClicks++ }
    CtaButton { objectName: "clean-now"; x: 200; y: 60; width: 180; text: "Clean"; enabled: false; onClicked: offClicks++ }
    Link { objectName: "sel-all"; x: 10; y: 140; text: "Select extras \u00b7 \u2192" }
})QML");
    auto* icon0 = s.item("lo-reveal:0");
    auto* icon1 = s.item("lo-reveal:1");
    auto* cta = s.item("scan");
    auto* off = s.item("clean-now");
    auto* link = s.item("sel-all");
    // Every later step dereferences these, so a missing name stops the test here.
    ASSERT_TRUE(icon0 && icon1 && cta && off && link);

    // at rest: no disc; CTA near-white, disabled CTA faint white
    expect_near(s.pixel(icon0, {4, 14}), kBackground);
    expect_near(s.pixel(cta, {6, cta->height() / 2}), QColor("#F7F7F7"));
    // The disabled CTA is white at 15% alpha, so the expected colour is that blend over the
    // background.
    expect_near(s.pixel(off, {10, off->height() / 2}), over_background(QColor::fromRgbF(1, 1, 1, 0.15)));
    EXPECT_EQ(link->property("color").value<QColor>(), QColor("#6FA8FF"));

    s.hover(icon0);
    EXPECT_TRUE(icon0->property("hovered").toBool());
    EXPECT_FALSE(icon1->property("hovered").toBool());  // rows keep separate hover states
    expect_near(s.pixel(icon0, {4, 14}), over_background(QColor::fromRgbF(1, 1, 1, 0.10)));

    s.hover(cta);
    expect_near(s.pixel(cta, {6, cta->height() / 2}), QColor("#FFFFFF"));
    s.hover(off);
    expect_near(s.pixel(off, {10, off->height() / 2}), over_background(QColor::fromRgbF(1, 1, 1, 0.15)));
    // Hovering a disabled button sets no hovered state and leaves its fill as it was.
    EXPECT_FALSE(off->property("hovered").toBool());
    s.hover(link);
    EXPECT_EQ(link->property("color").value<QColor>(), QColor("#F4F5F7"));
    EXPECT_EQ(link->property("text").toString(), QString::fromUtf8("Select extras \u00b7 \u2192"));

    // Three clicks but only two counts, because the disabled CTA's onClicked never runs.
    s.click(icon0);
    s.click(cta);
    s.click(off);
    EXPECT_EQ(s.root()->property("iconClicks").toInt(), 1);
    EXPECT_EQ(s.root()->property("ctaClicks").toInt(), 1);
    EXPECT_EQ(s.root()->property("offClicks").toInt(), 0);
    // a stretched CTA keeps its label centred
    auto* label = off->childItems().first();
    // The label is the button's first child; with the button stretched to 180 px, its centre must
    // stay within a pixel of 90.
    EXPECT_NEAR(label->x() + label->width() / 2, off->width() / 2, 1);
}

TEST(KitWidgets, SegmentedControlHighlightsCurrentAndReportsEveryClick) {
    Scene s(R"QML(
Item {
    width: 400; height: 200
    property var picked: []
    Segmented {
        objectName: "track"; name: "apps-tab"; x: 10; y: 10
        choices: [{value: 0, label: "Uninstall"}, {value: 1, label: "Updates"}, {value: 2, label: "Startup"}]
        current: 1
        onSelected: (v) => picked = picked.concat([v])
    }
    Segmented { objectName: "none"; name: "n"; x: 10; y: 60; choices: [{value: 0, label: "A"}]; current: 7 }
    Segmented { objectName: "empty"; name: "e"; x: 10; y: 110 }
})QML");
    // Segmented names each segment item "<name>:<index>", here apps-tab:0 to apps-tab:2.
    auto* seg0 = s.item("apps-tab:0");
    auto* seg1 = s.item("apps-tab:1");
    auto* seg2 = s.item("apps-tab:2");
    ASSERT_TRUE(seg0 && seg1 && seg2);
    // Only the current segment gets the 14% white fill; the others stay fully transparent.
    const QColor selected = QColor::fromRgbF(1, 1, 1, 0.14);
    EXPECT_EQ(seg1->property("color").value<QColor>(), selected);
    EXPECT_EQ(seg0->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(seg2->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(s.item("n:0")->property("isCurrent").toBool(), false);  // a current matching nothing
    EXPECT_EQ(s.item("empty")->width(), 6);  // padding and track only
    EXPECT_EQ(s.item("empty")->height(), 6);

    // A segment's first child is its label text.
    auto text_colour = [](QQuickItem* seg) { return seg->childItems().first()->property("color").value<QColor>(); };
    EXPECT_EQ(text_colour(seg0), QColor("#B9BDC7"));
    s.hover(seg0);
    EXPECT_EQ(text_colour(seg0), QColor("#F4F5F7"));
    EXPECT_EQ(seg0->property("color").value<QColor>().alpha(), 0);  // hover changes the text only

    s.click(seg1);  // already current: still reported
    s.click(seg2);
    // picked gains one entry per click, in order, including the click on the segment that was
    // already current.
    const auto picked = s.root()->property("picked").toList();
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].toInt(), 1);
    EXPECT_EQ(picked[1].toInt(), 2);
}

TEST(KitWidgets, MetersClampAndCaptionChipIsOptional) {
    Scene s(R"QML(
Column {
    width: 300
    Meter { objectName: "low"; fraction: -0.5 }
    Meter { objectName: "high"; fraction: 1.7 }
    Meter { objectName: "mid"; fraction: 0.25 }
    Caption { objectName: "plain"; icon: "info"; text: "CPU" }
    Caption { objectName: "chipped"; icon: "info"; text: "CPU"; chip: "8 cores" }
    ChipLabel { objectName: "emptychip"; text: "" }
})QML");
    // The fill is the fraction clamped to 0..1 times the 300 px width: −0.5 gives 0, 1.7 gives 300
    // and 0.25 gives 75.
    auto fill = [&](const char* name) { return find_item(s.item(name), "meter-fill")->width(); };
    EXPECT_EQ(fill("low"), 0);
    EXPECT_EQ(fill("high"), 300);
    EXPECT_EQ(fill("mid"), 75);
    EXPECT_EQ(s.item("low")->height(), 7);
    // Treats as a chip any child that is a ChipLabel instance or has a text property, and that
    // also has a radius. Its visibility tells whether the caption shows one.
    auto chip_visible = [&](const char* name) {
        for (auto* child : s.item(name)->childItems())
            if (child->metaObject()->className() == QByteArray("ChipLabel_QMLTYPE_0") || child->property("text").isValid())
                if (child->property("radius").isValid()) return child->isVisible();
        return false;
    };
    EXPECT_FALSE(chip_visible("plain"));
    EXPECT_TRUE(chip_visible("chipped"));
    EXPECT_GT(s.item("emptychip")->width(), 0);  // an empty chip keeps its padding
}

// Renders every widget into one picture a reviewer can open: build/<kind>/screenshots/kit-gallery.png.
TEST(KitGallery, RendersEveryWidget) {
    // Twelve items in all. begin names the current one, then five finish_item calls follow, the
    // third with zero bytes. The title checked at the end reads "6 of 12".
    tovel::views::kit::WorkProgress progress(12, 4509715660);
    progress.begin("~/Library/Caches/com.example.editor/GPUCache/data_3");
    for (int i = 0; i < 5; ++i) progress.finish_item(i == 2 ? 0 : 402653184);
    // snapshot_map turns the progress snapshot into the QVariantMap that the first WorkPanel reads
    // through g.snapshot.
    const QVariantMap snapshot = tovel::views::kit::snapshot_map(progress.snapshot());

    Scene s(R"QML(
Rectangle {
    id: g
    width: 1100; height: 1180
    color: "#16171c"
    property var snapshot
    component Heading: Text { color: "#868B97"; font.pixelSize: 12; font.weight: 600 }
    Column {
        x: 24; y: 20; spacing: 14; width: 1052
        Heading { text: "Icon buttons (rest · hovered) · call-to-action (enabled · hovered · disabled) · links (rest · hovered)" }
        Row {
            spacing: 14
            IconButton { icon: "icons/rotate-cw.svg" }
            IconButton { icon: "icons/search.svg" }
            IconButton { icon: "icons/circle-x.svg" }
            IconButton { icon: "icons/folder-open.svg" }
            IconButton { objectName: "hover-icon"; icon: "icons/rotate-cw.svg" }
            CtaButton { text: "Scan" }
            CtaButton { objectName: "hover-cta"; text: "Scan again" }
            CtaButton { text: "Clean 1.2 GB"; enabled: false }
            Link { anchors.verticalCenter: parent.verticalCenter; text: "Select extras" }
            Link { objectName: "hover-link"; anchors.verticalCenter: parent.verticalCenter; text: "Project build folders \u2192 Purge" }
        }
        Heading { text: "Buttons (primary · default with icon · ghost · disabled · busy · menu) · check boxes (off · on · disabled off · disabled on · focused)" }
        Row {
            spacing: 14
            ActionButton { kind: "primary"; text: "Clean" }
            ActionButton { text: "Reveal"; icon: "folder-open" }
            ActionButton { kind: "ghost"; text: "Skip" }
            ActionButton { kind: "primary"; text: "Off"; enabled: false }
            ActionButton { text: "Working"; busy: true }
            KitCheckBox { anchors.verticalCenter: parent.verticalCenter }
            KitCheckBox { anchors.verticalCenter: parent.verticalCenter; checked: true }
            KitCheckBox { anchors.verticalCenter: parent.verticalCenter; enabled: false }
            KitCheckBox { anchors.verticalCenter: parent.verticalCenter; enabled: false; checked: true }
            KitCheckBox { objectName: "focus-check"; anchors.verticalCenter: parent.verticalCenter; checked: true }
        }
        Heading { text: "Segmented control (second current · first hovered) · chips · small text · big value" }
        Row {
            spacing: 18
            Segmented {
                name: "gallery-seg"
                choices: [{value: 0, label: "All"}, {value: 1, label: "Updates"}, {value: 2, label: "Unused"}, {value: 3, label: "Apps"}]
                current: 1
            }
            ChipLabel { anchors.verticalCenter: parent.verticalCenter; text: "cask" }
            ChipLabel { anchors.verticalCenter: parent.verticalCenter; text: "" }
            Small { anchors.verticalCenter: parent.verticalCenter; text: "Last scanned today" }
            BigValue { value: "42"; unit: "%" }
            BigValue { value: "3.4"; unit: "GB/s" }
        }
        Heading { text: "Cards and text helpers" }
        Row {
            spacing: 14
            Card {
                width: 250
                CardTitle { icon: "info"; title: "Card title" }
                Secondary { text: "Secondary text" }
                Muted { text: "Muted text" }
                Stat { value: "12.4 GB"; caption: "reclaimable" }
            }
            Column {
                width: 380; spacing: 10
                ErrorCard { title: "Scan failed"; message: "The Tovel CLI could not be found." }
                NoticeCard { text: "Some folders need Full Disk Access." }
                LoadingCard { barName: "gallery-loading"; title: "Measuring caches"; note: "This can take a minute" }
            }
            Column {
                width: 380; spacing: 10
                Column {
                    width: parent.width
                    SectionHeader { title: "Downloads"; note: "3 items" }
                    Repeater {
                        model: ["Installer.dmg", "Archive.zip", "Old.pkg", "More.iso"]
                        Rectangle {
                            required property string modelData
                            required property int index
                            width: parent.width; height: 26
                            color: index % 2 ? "transparent" : Qt.rgba(1, 1, 1, 0.04)
                            Secondary { x: 12; anchors.verticalCenter: parent.verticalCenter; text: modelData }
                        }
                    }
                }
                Row {
                    spacing: 8
                    Badge { text: "2 years"; tone: "#EF6B63" }
                    Badge { text: "8 weeks"; tone: "#F0B45A" }
                    Badge { text: "today"; tone: "#5FD08A" }
                    Badge { text: "half alpha"; tone: Qt.rgba(0.44, 0.66, 1, 0.5) }
                }
            }
        }
        Heading { text: "Glass · captions · meters at -0.5, 0, 0.4, 1, 1.7 · rings at 0, 0.35, 1 · sparkline · bar strip" }
        Row {
            spacing: 14
            Glass {
                width: 330
                topPadding: 12; bottomPadding: 12; leftPadding: 14; rightPadding: 14; spacing: 8
                Caption { icon: "info"; text: "CPU"; tone: "#5FD08A"; chip: "8 cores" }
                Caption { icon: "triangle-alert"; text: "Memory"; tone: "#F0B45A" }
                Meter { fraction: -0.5; fill: "#6FA8FF" }
                Meter { fraction: 0; fill: "#6FA8FF" }
                Meter { fraction: 0.4; fill: "#5FD08A" }
                Meter { fraction: 1; fill: "#F0B45A" }
                Meter { fraction: 1.7; fill: "#EF6B63" }
            }
            Ring { size: 72; fraction: 0; icon: "info"; tone: "#5FD08A" }
            Ring { size: 72; fraction: 0.35; icon: "search"; tone: "#F0B45A" }
            Ring { size: 72; fraction: 1; icon: "check"; tone: "#EF6B63" }
            Glass {
                width: 260; topPadding: 10; bottomPadding: 10; leftPadding: 10; rightPadding: 10; spacing: 10
                Sparkline { width: 240; height: 50; color: "#6FA8FF"; maximum: 100; values: [12, 30, 22, 65, 48, 90, 150, 40, 8, -5, 35] }
                Sparkline { width: 240; height: 20; color: "#5FD08A"; maximum: 0; values: [0.5] }
                BarStrip { width: 240; height: 50; tone: "#F0B45A"; values: [0, 10, 25, 50, 75, 100, 250, 60, 30, 5] }
            }
        }
        Heading { text: "Planet orbs, kinds 0 to 5 (kind 5 busy, with its comet)" }
        Row {
            spacing: 24
            Repeater {
                model: 6
                Orb { required property int index; size: 90; width: implicitWidth; height: implicitHeight; kind: index; busy: index === 5 }
            }
        }
        Heading { text: "Progress panel, mid-way (5 of 12 done, one failed)" }
        WorkPanel { width: 700; title: "Moving to Trash"; snapshot: g.snapshot; orbKind: 1 }
        WorkPanel { width: 700; title: "Removing"; snapshot: ({itemsDone: 0, itemsTotal: 1, bytesDone: 0, bytesTotal: 0}); orbKind: 3 }
    }
})QML",
            {1100, 1180});
    ASSERT_TRUE(s.root());
    // Set after creation; the first WorkPanel is bound to g.snapshot and follows it.
    s.root()->setProperty("snapshot", snapshot);
    // Gives the last check box focus so the picture shows its focused look.
    s.item("focus-check")->forceActiveFocus();

    // Grabbed before any hover, so every widget appears at rest; hovered looks are pasted over
    // this picture.
    QImage gallery = s.grab();
    // Hovered looks need the one pointer each: grab them in turn and paste them in.
    QPainter paint(&gallery);
    // There is one pointer, so hovering the next item ends the previous hover. Each look is
    // grabbed while it lasts, and its item's rectangle is copied into the gallery.
    for (const char* name : {"hover-icon", "hover-cta", "hover-link", "gallery-seg:0"}) {
        QQuickItem* item = s.item(name);
        // s.item has already recorded the failure; a missing item is skipped so the picture is
        // still saved.
        if (!item) continue;
        s.hover(item);
        // toAlignedRect rounds outward, so the patch covers the item's whole area in whole pixels.
        const QRect r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
        paint.drawImage(r.topLeft(), s.grab().copy(r));
    }
    paint.end();

    // mkpath creates the screenshot folder and any missing parents.
    QDir().mkpath(TIDYVANE_SCREENSHOT_DIR);
    const QString file = QStringLiteral(TIDYVANE_SCREENSHOT_DIR "/kit-gallery.png");
    ASSERT_TRUE(gallery.save(file));
    // the progress panel shows the snapshot's texts
    const auto panel_texts = s.root()->findChildren<QQuickItem*>();
    bool title_seen = false;
    for (auto* item : panel_texts)
        if (item->property("text").toString() == QString::fromUtf8("Moving to Trash \u00b7 6 of 12")) title_seen = true;
    EXPECT_TRUE(title_seen);
}

TEST(KitWidgets, HiddenOrbPaintsNothing) {
    Scene s(R"QML(
Item {
    width: 300; height: 150
    Orb { objectName: "shown"; x: 10; y: 10; size: 100; width: implicitWidth; height: implicitHeight; kind: 3 }
    Orb { objectName: "hidden"; x: 150; y: 10; size: 100; width: implicitWidth; height: implicitHeight; kind: 3; visible: false }
})QML");
    auto* shown = s.item("shown");
    auto* hidden = s.item("hidden");
    ASSERT_TRUE(shown && hidden);
    EXPECT_EQ(shown->width(), 122);  // 1.22 × size: room for the glow and the comet
    const QImage img = s.grab();
    // Each orb item is 122 px wide, so its centre lies 61 px in from its top-left corner.
    const QPoint c(10 + 61, 10 + 61), h(150 + 61, 10 + 61);
    EXPECT_NE(img.pixelColor(c), kBackground);
    // Zero tolerance: a hidden orb must leave the background exactly as it was.
    expect_near(img.pixelColor(h), kBackground, 0);
}

TEST(KitControls, ButtonsTakeTheThemeAndAnswerTheKeyboard) {
    Scene s(R"QML(
Item {
    width: 400; height: 200
    property var log: []
    ActionButton { objectName: "primary"; x: 10; y: 10; kind: "primary"; text: "Clean"; onClicked: log = log.concat(["primary"]) }
    ActionButton { objectName: "plain"; x: 110; y: 10; text: "Cancel"; icon: "info"; onClicked: log = log.concat(["plain"]) }
    ActionButton { objectName: "ghost"; x: 230; y: 10; kind: "ghost"; text: "Skip"; onClicked: log = log.concat(["ghost"]) }
    ActionButton { objectName: "off"; x: 10; y: 60; kind: "primary"; text: "Off"; enabled: false; onClicked: log = log.concat(["off"]) }
    ActionButton { objectName: "busy"; x: 110; y: 60; text: "Busy"; busy: true; onClicked: log = log.concat(["busy"]) }
    Link { objectName: "link"; x: 10; y: 120; text: "More"; onClicked: log = log.concat(["link"]) }
})QML");
    auto* primary = s.item("primary");
    auto* plain = s.item("plain");
    auto* ghost = s.item("ghost");
    ASSERT_TRUE(primary && plain && ghost && s.item("off") && s.item("busy") && s.item("link"));

    // A point a few pixels into the middle-left of the button, inside its fill and clear of the
    // label.
    const QPointF middle_left(4, primary->height() / 2);
    expect_near(s.pixel(primary, middle_left), QColor("#F4F5F7"));
    expect_near(s.pixel(plain, {4, plain->height() / 2}), QColor("#2A2E38"));
    expect_near(s.pixel(ghost, {4, ghost->height() / 2}), kBackground);
    // controls have 7 px corners: the very corner shows what lies under the button
    expect_near(s.pixel(primary, {0.5, 0.5}), kBackground, 40);
    s.hover(primary);
    expect_near(s.pixel(primary, middle_left), QColor("#FFFFFF"));
    s.hover(ghost);
    expect_near(s.pixel(ghost, {4, ghost->height() / 2}), QColor("#34415F"));

    // The disabled and busy buttons ignore clicks, so only primary, plain, ghost and link log.
    for (const char* name : {"primary", "plain", "ghost", "off", "busy", "link"}) s.click(s.item(name));
    // Tab reaches every enabled control in order; Space and Return press the focused one.
    primary->forceActiveFocus();
    QTest::keyClick(&s.window(), Qt::Key_Space);
    QTest::keyClick(&s.window(), Qt::Key_Tab);
    EXPECT_TRUE(plain->hasActiveFocus());
    QTest::keyClick(&s.window(), Qt::Key_Return);
    QTest::keyClick(&s.window(), Qt::Key_Tab);
    EXPECT_TRUE(ghost->hasActiveFocus());
    QTest::keyClick(&s.window(), Qt::Key_Tab);  // the disabled button is passed over
    EXPECT_TRUE(s.item("busy")->hasActiveFocus());
    QTest::keyClick(&s.window(), Qt::Key_Space);  // busy: nothing
    QTest::keyClick(&s.window(), Qt::Key_Tab);
    EXPECT_TRUE(s.item("link")->hasActiveFocus());
    QTest::keyClick(&s.window(), Qt::Key_Enter);

    QStringList got;
    for (const QVariant& v : s.root()->property("log").toList()) got << v.toString();
    // The clicks give "primary,plain,ghost,link". Then Space on primary, Return on plain and Enter
    // on the link give "primary,plain,link"; Space on busy adds nothing.
    EXPECT_EQ(got.join(","), "primary,plain,ghost,link,primary,plain,link");

    // The focused control wears the ring.
    const QColor ring("#6FA8FF");
    // Samples 2 px left of each item, where the focus ring is drawn; primary, no longer focused,
    // shows only background there.
    expect_near(s.pixel(s.item("link"), {-2, s.item("link")->height() / 2}), ring, 30);
    expect_near(s.pixel(primary, {-2, primary->height() / 2}), kBackground, 3);
}

// Up and Down walk the rows' controls, keep the column, pass over a row with none and scroll
// rows not yet made into view; at either end the focus stays. Left and Right move within a row.
TEST(KitControls, RowListArrowsMoveTheFocusFromRowToRow) {
    Scene s(R"QML(
RowList {
    objectName: "list"
    width: 300; height: 120
    model: 12
    delegate: Row {
        required property int index
        width: 300; height: 30
        spacing: 4
        ActionButton { objectName: "a:" + parent.index; visible: parent.index !== 2; text: "A" }
        ActionButton { objectName: "b:" + parent.index; visible: parent.index !== 2; text: "B" }
    }
})QML", {300, 120});
    // The RowList is the scene's root, so its rows are found from it.
    auto* list = s.root();
    ASSERT_TRUE(list);
    const auto focused = [&](const char* name) {
        auto* it = find_item(list, QString::fromUtf8(name));
        return it && it->hasActiveFocus();
    };
    const auto key = [&](Qt::Key k) { QTest::keyClick(&s.window(), k); };

    s.item("a:0")->forceActiveFocus();
    // Up on the first row has nowhere to go and keeps the focus.
    key(Qt::Key_Up);
    EXPECT_TRUE(focused("a:0"));
    key(Qt::Key_Down);
    EXPECT_TRUE(focused("a:1"));
    // Row 2's buttons are invisible, so Down goes straight from row 1 to row 3 in the same column.
    key(Qt::Key_Down);
    EXPECT_TRUE(focused("a:3"));
    // Left on a row's first control and Right on its last change nothing.
    key(Qt::Key_Left);
    EXPECT_TRUE(focused("a:3"));
    key(Qt::Key_Right);
    EXPECT_TRUE(focused("b:3"));
    key(Qt::Key_Right);
    EXPECT_TRUE(focused("b:3"));
    // Up from b:3 passes over row 2 again and keeps column b.
    key(Qt::Key_Up);
    EXPECT_TRUE(focused("b:1"));
    // Twelve presses from row 1 run past the end, and the focus stops on b:11. Twelve 30 px rows
    // exceed the 120 px view, so the list has scrolled.
    for (int i = 0; i < 12; ++i) key(Qt::Key_Down);
    EXPECT_TRUE(focused("b:11"));
    EXPECT_GT(list->property("contentY").toReal(), 0);
    key(Qt::Key_Space);  // still a button's key
    EXPECT_TRUE(focused("b:11"));
}

// A long list: a click from outside gives it the focus; Home, End, Page Down and Page Up move
// through it and keep the row in view and the column; a row is one Tab stop, in and out of the list.
TEST(KitControls, RowListLongListKeys) {
    Scene s(R"QML(
Column {
    width: 300; height: 200
    ActionButton { objectName: "before"; text: "Before" }
    RowList {
        objectName: "list"
        width: 300; height: 120
        clip: true
        model: 200
        delegate: Row {
            required property int index
            width: 300; height: 30
            spacing: 4
            Text { objectName: "text:" + parent.index; text: "row " + parent.index; width: 100 }
            ActionButton { objectName: "a:" + parent.index; text: "A" }
            ActionButton { objectName: "b:" + parent.index; text: "B" }
        }
    }
    ActionButton { objectName: "after"; text: "After" }
})QML", {300, 200});
    auto* list = s.item("list");
    ASSERT_TRUE(list);
    const auto focus = [&] { return s.window().activeFocusItem() ? s.window().activeFocusItem()->objectName() : QString(); };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&s.window(), k, m); };
    const auto row_of_focus = [&] { return focus().section(':', 1).toInt(); };
    const auto focus_in_view = [&] { return tovel::testing::in_view(s.window().activeFocusItem(), list); };

    // The focus starts outside the list, on the button before it.
    s.item("before")->forceActiveFocus(Qt::TabFocusReason);
    // Clicking a row's text from outside gives the list the focus on that row's first control.
    s.click(s.item("text:1"));
    EXPECT_EQ(focus(), "a:1");
    s.click(s.item("text:3"));  // inside the list a click on no control moves nothing
    EXPECT_EQ(focus(), "a:1");

    // End and Home jump to the last and first rows and scroll them into view.
    key(Qt::Key_End);
    EXPECT_EQ(focus(), "a:199");
    EXPECT_TRUE(focus_in_view());
    key(Qt::Key_Home);
    EXPECT_EQ(focus(), "a:0");
    EXPECT_TRUE(focus_in_view());
    key(Qt::Key_Right);
    // Right puts the focus in column b; Page Down then moves it some rows down, more than one and
    // fewer than ten here.
    key(Qt::Key_PageDown);
    const int page = row_of_focus();
    EXPECT_GT(page, 1);
    EXPECT_LT(page, 10);
    EXPECT_EQ(focus(), QStringLiteral("b:%1").arg(page)) << "the column is kept";
    EXPECT_TRUE(focus_in_view());
    key(Qt::Key_PageDown);
    // A second Page Down moves the same number of rows again, and Page Up comes back by that many.
    EXPECT_EQ(focus(), QStringLiteral("b:%1").arg(2 * page));
    EXPECT_TRUE(focus_in_view());
    key(Qt::Key_PageUp);
    EXPECT_EQ(focus(), QStringLiteral("b:%1").arg(page));

    // Tab and Shift+Tab go a row at a time, to its first control; past the ends out of the list,
    // and back in on the first or last row shown.
    key(Qt::Key_Tab);
    // Tab goes to the next row's first control, not to column b of the same row.
    EXPECT_EQ(focus(), QStringLiteral("a:%1").arg(page + 1));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), QStringLiteral("a:%1").arg(page));
    key(Qt::Key_End);
    // From the last row Tab leaves the list for the following button, and Shift+Tab comes back to
    // the last row.
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), "after");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), "a:199");
    key(Qt::Key_Home);
    // From the first row Shift+Tab leaves for the button before, and Tab re-enters on row 0.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), "before");
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), "a:0");
}

// When the focused control goes away, the focus goes to what takes its place, never out of the
// area: the row now at its place (the last row when the last one went), the control below an
// emptied list, the button shown in a hidden one's place.
TEST(KitControls, FocusHandoffGivesTheFocusToWhatTakesThePlace) {
    // road names the change act() makes; from holds the focus before it, and to must hold it
    // afterwards.
    struct Case { const char* road; const char* from; const char* to; };
    // remove-middle expects r3 in r2's place, and remove-last the new last row. empty expects the
    // button after the hidden list, and replace the button shown where Go was. reset-rows remakes
    // the rows and expects b:r3 again.
    const Case cases[] = {
        {"remove-middle", "b:r2", "b:r3"},
        {"remove-last", "a:r4", "a:r3"},
        {"empty", "a:r1", "after"},
        {"replace", "go", "next"},
        {"reset-rows", "b:r3", "b:r3"},
    };
    // Each case builds a fresh scene, since every road changes the rows or buttons for good.
    for (const Case& c : cases) {
        Scene s(R"QML(
Column {
    id: area
    width: 300; height: 300
    property bool done: false
    function act(road) {
        if (road === "remove-middle") rows.remove(2)
        else if (road === "remove-last") rows.remove(rows.count - 1)
        else if (road === "empty") rows.clear()
        else if (road === "replace") done = true
        else if (road === "reset-rows") { list.model = null; list.model = rows }
    }
    FocusHandoff { area: area }
    ActionButton { objectName: "top"; text: "Top" }
    ActionButton { objectName: "go"; visible: !area.done; text: "Go" }
    ActionButton { objectName: "next"; visible: area.done; text: "Next" }
    ListModel {
        id: rows
        Component.onCompleted: { for (let i = 0; i < 5; ++i) append({ name: "r" + i }) }
    }
    RowList {
        id: list
        width: 300; height: 150
        visible: count > 0
        model: rows
        delegate: Row {
            required property string name
            width: 300; height: 30
            ActionButton { objectName: "a:" + parent.name; text: "A" }
            ActionButton { objectName: "b:" + parent.name; text: "B" }
        }
    }
    ActionButton { objectName: "after"; text: "After" }
})QML", {300, 300});
        QQuickItem* from = s.item(c.from);
        ASSERT_TRUE(from) << c.road;
        // TabFocusReason gives the focus as keyboard navigation would.
        from->forceActiveFocus(Qt::TabFocusReason);
        // Calls the scene's QML function act, passing the road as a QVariant.
        QMetaObject::invokeMethod(s.root(), "act", Q_ARG(QVariant, QString::fromLatin1(c.road)));
        const auto focus = [&] { return s.window().activeFocusItem() ? s.window().activeFocusItem()->objectName() : QString(); };
        // Polls until the focus reaches the expected item or the wait ends; a failure prints where
        // the focus went instead.
        EXPECT_TRUE(tovel::testing::wait_until([&] { return focus() == QLatin1String(c.to); }))
            << c.road << ": " << focus().toStdString();
    }
}

TEST(KitControls, CheckBoxKeepsItsMarkInsideAndReportsTheNewValue) {
    Scene s(R"QML(
Item {
    width: 200; height: 100
    property var told: []
    KitCheckBox { objectName: "off"; x: 20; y: 20; onToggled: (v) => told = told.concat([v]) }
    KitCheckBox { objectName: "on"; x: 60; y: 20; checked: true; onToggled: (v) => told = told.concat([v]) }
    KitCheckBox { objectName: "dead"; x: 100; y: 20; enabled: false; onToggled: (v) => told = told.concat([v]) }
})QML");
    auto* off = s.item("off");
    auto* on = s.item("on");
    auto* dead = s.item("dead");
    ASSERT_TRUE(off && on && dead);
    // The box is 16 px square; the scans below check 2 px beyond its edges.
    EXPECT_EQ(on->width(), 16);
    const QImage img = s.grab();
    auto at = [&](QQuickItem* item, qreal x, qreal y) { return img.pixelColor(item->mapToScene({x, y}).toPoint()); };
    // unchecked: a border that stands out against the box's fill
    const QColor edge = at(off, 0.2, 8), fill = at(off, 8, 8);
    // x 0.2 falls on the border and (8, 8) in the box's middle; the border must be clearly
    // lighter.
    EXPECT_GT(edge.lightness() - fill.lightness(), 40);
    // checked: accent fill, a dark mark in the middle, nothing drawn outside the 16 px box
    expect_near(at(on, 2, 2), QColor("#6FA8FF"), 10);
    // (8, 9) falls on the check mark, which is dark against the accent fill.
    EXPECT_LT(at(on, 8, 9).lightness(), 100);
    for (qreal x = -3; x < 19; x += 1) {
        expect_near(at(on, x, -2), kBackground, 3);
        expect_near(at(on, x, 18), kBackground, 3);
    }
    // disabled looks faded next to an enabled one
    EXPECT_LT(at(dead, 0.2, 8).lightness(), edge.lightness());

    s.click(off);
    s.click(on);
    s.click(dead);
    on->forceActiveFocus();
    QTest::keyClick(&s.window(), Qt::Key_Space);
    QStringList got;
    for (const QVariant& v : s.root()->property("told").toList()) got << (v.toBool() ? "true" : "false");
    // Clicking off reports true and clicking on reports false; the disabled box reports nothing.
    // on stays checked because the owner never stores the value, so Space on it reports false
    // again.
    EXPECT_EQ(got.join(","), "true,false,false");
    EXPECT_FALSE(off->property("checked").toBool());  // the owner stores the value
}

// A row's parts report once each: the reveal button never ticks, the check box ticks once even
// where a click on the row ticks too, and a part with nothing to say takes no room.
TEST(KitControls, PickRowReportsEachPartOnceAndHidesEmptyOnes) {
    Scene s(R"QML(
Item {
    width: 500; height: 200
    property var told: []
    Column {
        width: parent.width
        PickRow {
            width: parent.width
            checkLast: true
            clickToggles: true
            checkName: "a-check"; titleName: "a-title"; reasonName: "a-reason"; sizeName: "a-size"; revealName: "a-reveal"
            title: "Xcode caches"; subtitle: "~/Library"; reason: "In use"; reasonDetail: "In use by Xcode"; size: "3 KB"
            onToggled: (v) => told = told.concat(["a " + v])
            onReveal: told = told.concat(["a reveal"])
        }
        PickRow {
            width: parent.width
            checked: true
            checkName: "b-check"; titleName: "b-title"; reasonName: "b-reason"; sizeName: "b-size"; revealName: "b-reveal"
            title: "Old logs"
            onToggled: (v) => told = told.concat(["b " + v])
            onReveal: told = told.concat(["b reveal"])
        }
    }
})QML");
    auto* a_check = s.item("a-check");
    auto* a_reveal = s.item("a-reveal");
    ASSERT_TRUE(a_check && a_reveal);
    EXPECT_GT(a_check->mapToScene({0, 0}).x(), a_reveal->mapToScene({0, 0}).x());  // the tick at the end
    // Row a has a reason and a size and shows both; row b has neither and hides both parts.
    EXPECT_TRUE(s.item("a-reason")->isVisible());
    EXPECT_TRUE(s.item("a-size")->isVisible());
    EXPECT_FALSE(s.item("b-reason")->isVisible());
    EXPECT_FALSE(s.item("b-size")->isVisible());

    s.click(a_reveal);
    s.click(a_check);
    s.click(s.item("a-title"));  // the row ticks here
    s.click(s.item("b-title"));  // and not here
    s.click(s.item("b-check"));
    s.click(s.item("b-reveal"));
    QStringList got;
    for (const QVariant& v : s.root()->property("told").toList()) got << v.toString();
    // The reveal reports without ticking, and a's check reports true. With clickToggles, a click
    // on a's title reports true again, since checked was never stored. b lacks clickToggles, so
    // its title stays silent, and b's check, starting checked, reports false.
    EXPECT_EQ(got.join(","), "a reveal,a true,a true,b false,b reveal");
}

TEST(KitControls, SwitchMovesItsKnobAndReportsTheNewValue) {
    Scene s(R"QML(
Item {
    width: 200; height: 100
    property var told: []
    KitSwitch { objectName: "off"; x: 20; y: 20; onToggled: (v) => told = told.concat([v]) }
    KitSwitch { objectName: "on"; x: 80; y: 20; checked: true; onToggled: (v) => told = told.concat([v]) }
    KitSwitch { objectName: "dead"; x: 140; y: 20; enabled: false; onToggled: (v) => told = told.concat([v]) }
})QML");
    auto* off = s.item("off");
    auto* on = s.item("on");
    auto* dead = s.item("dead");
    ASSERT_TRUE(off && on && dead);
    const QImage img = s.grab();
    auto at = [&](QQuickItem* item, qreal x, qreal y) { return img.pixelColor(item->mapToScene({x, y}).toPoint()); };
    // on: accent track, the knob at the right; off: the knob at the left
    expect_near(at(on, 6, 9), QColor("#6FA8FF"), 10);
    // At x 23 the knob sits over the track, so its lightness differs sharply from the track at x
    // 6; off mirrors this with its knob near x 9.
    EXPECT_GT(std::abs(at(on, 23, 9).lightness() - at(on, 6, 9).lightness()), 40);
    EXPECT_GT(std::abs(at(off, 9, 9).lightness() - at(off, 24, 9).lightness()), 40);

    s.click(off);
    s.click(on);
    s.click(dead);
    off->forceActiveFocus();
    QTest::keyClick(&s.window(), Qt::Key_Space);
    QStringList got;
    for (const QVariant& v : s.root()->property("told").toList()) got << (v.toBool() ? "true" : "false");
    // off reports true, on reports false and the disabled switch nothing. Space on off reports
    // true again, since its checked stayed false.
    EXPECT_EQ(got.join(","), "true,false,true");
    EXPECT_FALSE(off->property("checked").toBool());  // the owner stores the value
}

TEST(KitControls, ConfirmDialogKeysPressTheFocusedButtonEscapeCancels) {
    Scene s(R"QML(
Item {
    width: 600; height: 400
    property int yes: 0
    property int no: 0
    ConfirmDialog {
        objectName: "ask"; title: "Permanently clean 1 GB?"; text: "3 item(s) will be deleted."
        confirmText: "Clean"; destructive: true
        onAccepted: yes++
        onRejected: no++
    }
})QML", {600, 400});
    // The dialog is found as a plain QObject rather than through s.item.
    auto* dialog = s.root()->findChild<QObject*>("ask");
    ASSERT_TRUE(dialog);
    auto open = [&] {
        QMetaObject::invokeMethod(dialog, "open");
        // The dialog is not yet open when open() returns, so the test waits for its opened
        // property.
        ASSERT_TRUE(tovel::testing::wait_until([&] { return dialog->property("opened").toBool(); }));
    };
    open();
    // The buttons are looked up from the window's content item, not from the dialog object.
    auto* ok = find_item(s.window().contentItem(), "ask-ok");
    auto* cancel = find_item(s.window().contentItem(), "ask-cancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(cancel->hasActiveFocus());  // a destructive question starts on Cancel
    expect_near(s.pixel(ok, {4, ok->height() / 2}), QColor("#F4F5F7"));
    EXPECT_EQ(ok->property("kind").toString(), "primary");
    EXPECT_EQ(cancel->property("kind").toString(), "default");

    // Return and Space press the focused button: on a destructive question that is Cancel.
    const struct {
        Qt::Key key;
        // Press Tab once first, moving the focus from Cancel to OK.
        bool move_to_ok;
        // Running totals of accepts and rejects expected after this key.
        int yes, no;
    } keys[] = {
        {Qt::Key_Return, false, 0, 1},
        {Qt::Key_Space, false, 0, 2},
        {Qt::Key_Escape, true, 0, 3},
        {Qt::Key_Return, true, 1, 3},
        {Qt::Key_Enter, true, 2, 3},
    };
    bool first = true;
    // Each round reopens the dialog, starting on Cancel. Escape rejects even with OK focused,
    // while Return and Enter on OK accept.
    for (const auto& k : keys) {
        if (!first) open();
        first = false;
        if (k.move_to_ok) QTest::keyClick(&s.window(), Qt::Key_Tab);
        QTest::keyClick(&s.window(), k.key);
        EXPECT_EQ(s.root()->property("yes").toInt(), k.yes) << int(k.key);
        EXPECT_EQ(s.root()->property("no").toInt(), k.no) << int(k.key);
        // Waits for the dialog to close before the next round reopens it.
        ASSERT_TRUE(tovel::testing::wait_until([&] { return !dialog->property("visible").toBool(); }));
    }
}

namespace {

// Mean difference per colour channel, 0 to 255.
double mean_difference(const QImage& a, const QImage& b) {
    // Both images are read across a's dimensions, so b must be at least as large.
    double diff = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            diff += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    // Averages over every channel of every pixel; in a 1×1 image, one channel off by 6 gives 6 / 3
    // = 2.0.
    return diff / (3.0 * a.width() * a.height());
}

}  // namespace

TEST(KitFramePace, PicturesThatMoveEveryFrameAreKeptToThePaceYetAnyFrameCanMoveThem) {
    Scene s("Rectangle { objectName: \"picture\"; width: 40; height: 40; color: \"red\" }");
    QQuickItem* picture = s.item("picture");
    ASSERT_TRUE(picture);
    // of() gives back one pace object per window, the same one on every call.
    auto* pace = tovel::views::ui::FramePace::of(&s.window());
    EXPECT_EQ(tovel::views::ui::FramePace::of(&s.window()), pace);
    int moves = 0, frames = 0;
    bool running = true;
    // A picture that moves on every frame and asks for the next while it runs.
    QObject::connect(pace, &tovel::views::ui::FramePace::frame, picture, [&] {
        ++moves;
        picture->setX(moves % 50);
    });
    // After each swap the test asks for the next frame, until running is cleared.
    QObject::connect(&s.window(), &QQuickWindow::frameSwapped, picture, [&] {
        ++frames;
        if (running) pace->next();
    });
    // However long the machine takes to make them, the moves keep to the pace: no more than one
    // per interval since the first. The software renderer waits for nothing: unpaced, they would
    // come many times faster.
    const auto started = std::chrono::steady_clock::now();
    // Starts the first frame; from then on, the swap handler keeps the frames coming.
    s.window().update();
    ASSERT_TRUE(tovel::testing::wait_until([&] { return moves >= 10; }));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    // Rearranged, the elapsed time must reach at least (moves − 2) intervals; for 10 moves, that
    // is 8 intervals.
    EXPECT_LE(moves, took.count() / tovel::views::ui::FramePace::SOFTWARE_INTERVAL_MS + 2);
    running = false;
    // With no more requests the frames die out. At most two swaps per move are allowed, plus two
    // spare.
    QTest::qWait(300);
    EXPECT_LE(frames, 2 * moves + 2);

    // Stopped, no frame comes; a frame for any other reason still moves the picture.
    const int still = moves, swapped = frames;
    // With no requests and no changes, the swap count must not grow.
    QTest::qWait(300);
    EXPECT_EQ(frames, swapped);
    // A colour change repaints the window, and a frame signal follows that moves the picture.
    picture->setProperty("color", QColor(Qt::blue));
    ASSERT_TRUE(tovel::testing::wait_until([&] { return moves > still; }));
}

// A planet at a fraction of a pixel is drawn on whole pixels, its pictures unscaled, and looks
// as the painter draws it there.
TEST(KitOrb, AFractionalPlaceDrawsOnWholePixels) {
    // Pausing freezes the shared clock so the item and paint_orb draw the same moment.
    tovel::views::ui::set_paused(true);
    Scene s(R"QML(
Item {
    width: 450; height: 300
    Orb { objectName: "orb"; x: 170.4; y: 10.6; size: 220; width: implicitWidth; height: implicitHeight; kind: 1 }
})QML", {450, 300});
    auto* orb = qobject_cast<tovel::views::ui::OrbItem*>(s.item("orb"));
    ASSERT_TRUE(orb);
    // The item's width, rounded up to whole pixels, is the side of the compared square.
    const int side = int(std::ceil(orb->width()));
    // 170.4 and 10.6 round to 170 and 11, the whole pixels the orb is expected to land on.
    const QImage shown = s.grab().copy(170, 11, side, side);
    QImage painted(shown.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(kBackground);
    {
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing);
        tovel::views::ui::paint_orb(p, QRectF(0, 0, side, side), tovel::views::ui::ORB_STYLES[1], false,
                                    tovel::views::ui::clock());
    }
    // A mean difference under 2 of 255 per channel counts as the same picture.
    EXPECT_LT(mean_difference(shown, painted), 2.0);
    // Resumes the shared clock for the tests that follow.
    tovel::views::ui::set_paused(false);
}

TEST(KitOrb, DrawsLikeThePainterAndAsksForFramesOnlyWhileTurning) {
    tovel::views::ui::set_paused(true);  // a still clock: the item and the painter see one moment
    Scene s(R"QML(
Item {
    width: 450; height: 300
    Orb { objectName: "orb"; x: 170; y: 10; size: 220; width: implicitWidth; height: implicitHeight; kind: 1 }
})QML", {450, 300});
    auto* orb = qobject_cast<tovel::views::ui::OrbItem*>(s.item("orb"));
    ASSERT_TRUE(orb);
    // At a whole-pixel place the grabbed square starts exactly at the item's x and y.
    const QImage shown = s.grab().copy(170, 10, int(orb->width()), int(orb->height()));
    QImage painted(shown.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(kBackground);
    {
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing);
        tovel::views::ui::paint_orb(p, QRectF(0, 0, orb->width(), orb->height()), tovel::views::ui::ORB_STYLES[1],
                                    false, tovel::views::ui::clock());
    }
    EXPECT_LT(mean_difference(shown, painted), 2.0);

    // After turning a while, the marks that came round are drawn on the planet and nowhere else.
    orb->setProperty("busy", true);
    tovel::views::ui::set_paused(false);
    QTest::qWait(1200);
    tovel::views::ui::set_paused(true);
    orb->update();
    QTest::qWait(100);
    // The strip left of the orb, x below 160, is sampled every other pixel. Each sample must stay
    // within 12 summed channel steps of the background.
    const QImage window = s.grab();
    // (the turned comet's picture may leave a faint trace at its corners)
    for (int y = 0; y < window.height(); y += 2)
        for (int x = 0; x < 160; x += 2) {
            const QColor c = window.pixelColor(x, y);
            ASSERT_LE(std::abs(c.red() - kBackground.red()) + std::abs(c.green() - kBackground.green()) +
                          std::abs(c.blue() - kBackground.blue()),
                      12)
                << x << "," << y;
        }
    orb->setProperty("busy", false);

    // Paused and idle: no frames. Busy: frames again. Hidden: none, whatever the state.
    EXPECT_FALSE(orb->animating());
    orb->setProperty("busy", true);
    EXPECT_TRUE(orb->animating());
    orb->setProperty("busy", false);
    // Unpaused, the idle orb asks for frames again after a repaint.
    tovel::views::ui::set_paused(false);
    orb->update();
    ASSERT_TRUE(tovel::testing::wait_until([&] { return orb->animating(); }));
    // Hiding stops the frames, and showing the orb again restarts them at once.
    orb->setVisible(false);
    EXPECT_FALSE(orb->animating());
    orb->setVisible(true);
    EXPECT_TRUE(orb->animating());
}

TEST(KitOrb, SlowPlanetsAskForFewerFrames) {
    using tovel::views::ui::orb_frame_ticks;
    const auto& blue = tovel::views::ui::ORB_STYLES[1];
    const auto& grey = tovel::views::ui::ORB_STYLES[0];
    // A busy orb redraws every frame, whatever its style or size.
    EXPECT_EQ(orb_frame_ticks(blue, true, 220), 1);
    EXPECT_EQ(orb_frame_ticks(grey, true, 38), 1);
    // idle: a mark at the centre moves at most about a pixel a frame, at 30 frames a second at most
    for (auto [style, size] : {std::pair{&blue, 220.0f}, {&grey, 38.0f}, {&blue, 36.0f}, {&grey, 240.0f}}) {
        // Requires ticks/60 × size/2 × spin ≤ 1 unless ticks is the floor of 2. Doubling ticks
        // must break that bound unless ticks is ORB_MAX_TICKS.
        const int ticks = orb_frame_ticks(*style, false, size);
        EXPECT_GE(ticks, 2);
        EXPECT_TRUE(ticks == 2 || ticks / 60.0f * size / 2 * style->spin <= 1.0f);
        EXPECT_TRUE(ticks == tovel::views::ui::ORB_MAX_TICKS || 2 * ticks / 60.0f * size / 2 * style->spin > 1.0f);
        // ticks & (ticks − 1) is zero only for powers of two, given ticks is at least 2.
        EXPECT_EQ(ticks & (ticks - 1), 0);  // a power of two
    }
    // The small grey orb idles on fewer frames than the large blue one.
    EXPECT_GT(orb_frame_ticks(grey, false, 38), orb_frame_ticks(blue, false, 220));
}
