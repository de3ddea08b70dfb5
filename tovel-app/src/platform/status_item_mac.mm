// The macOS side of the status item: an NSStatusItem with a template icon, a title and a menu.
#import <AppKit/AppKit.h>

#include <map>

#include "platform/status_item.hpp"

@interface TidyvaneStatusTarget : NSObject
@property(nonatomic) std::vector<int>* clicks;
- (void)chosen:(NSMenuItem*)item;
@end

@implementation TidyvaneStatusTarget
- (void)chosen:(NSMenuItem*)item {
    if (self.clicks) self.clicks->push_back(int(item.tag));
}
@end

namespace tovel::platform {
namespace {

NSImage* template_image(const QImage& icon) {
    const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
    NSBitmapImageRep* rep = [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                                                    pixelsWide:rgba.width()
                                                                    pixelsHigh:rgba.height()
                                                                 bitsPerSample:8
                                                               samplesPerPixel:4
                                                                      hasAlpha:YES
                                                                      isPlanar:NO
                                                                colorSpaceName:NSDeviceRGBColorSpace
                                                                   bytesPerRow:rgba.width() * 4
                                                                  bitsPerPixel:32];
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy([rep bitmapData] + y * [rep bytesPerRow], rgba.constScanLine(y), std::size_t(rgba.width()) * 4);
    NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(rgba.width(), rgba.height())];
    [image addRepresentation:rep];
    image.template = YES;  // recoloured by the menu bar
    return image;
}

class MacStatusItem final : public StatusItem {
public:
    MacStatusItem(const QImage& icon, const QString& title, const QString& tool_tip,
                  const std::vector<StatusMenuRow>& rows) {
        target_ = [[TidyvaneStatusTarget alloc] init];
        target_.clicks = &clicks_;
        NSMenu* menu = [[NSMenu alloc] init];
        menu.autoenablesItems = NO;
        for (int i = 0; i < int(rows.size()); ++i) {
            if (rows[i].text.isEmpty()) {
                [menu addItem:[NSMenuItem separatorItem]];
                continue;
            }
            NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:rows[i].text.toNSString()
                                                          action:@selector(chosen:)
                                                   keyEquivalent:@""];
            item.target = target_;
            item.tag = i;
            item.enabled = rows[i].enabled;
            [menu addItem:item];
            items_[i] = item;
        }
        item_ = [[NSStatusBar systemStatusBar] statusItemWithLength:NSVariableStatusItemLength];
        item_.button.image = template_image(icon);
        item_.button.imagePosition = NSImageLeft;
        item_.button.title = title.toNSString();
        item_.button.toolTip = tool_tip.toNSString();
        item_.menu = menu;
    }
    ~MacStatusItem() override {
        target_.clicks = nullptr;
        [[NSStatusBar systemStatusBar] removeStatusItem:item_];
    }
    void set_title(const QString& title) override { item_.button.title = title.toNSString(); }
    void set_row_text(int row, const QString& text) override {
        if (auto it = items_.find(row); it != items_.end()) it->second.title = text.toNSString();
    }
    std::vector<int> take_clicks() override { return std::exchange(clicks_, {}); }

private:
    NSStatusItem* item_ = nil;
    TidyvaneStatusTarget* target_ = nil;
    std::map<int, NSMenuItem*> items_;
    std::vector<int> clicks_;
};

}  // namespace

std::expected<std::unique_ptr<StatusItem>, std::string> make_status_item(const QImage& icon, const QString& title,
                                                                        const QString& tool_tip,
                                                                        const std::vector<StatusMenuRow>& rows) {
    @try {
        return std::make_unique<MacStatusItem>(icon, title, tool_tip, rows);
    } @catch (NSException* e) {
        return std::unexpected(std::string(e.reason.UTF8String ? e.reason.UTF8String : "unknown error"));
    }
}

bool status_items_shown() { return true; }

}  // namespace tovel::platform
