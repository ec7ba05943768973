// Image lists: pictures of one size cut from bitmaps, drawn with a transparent colour.
#include <mutex>
#include <vector>

#include "platform/gfx.h"
#include "platform/gfx/dc_internal.h"

namespace plat {

namespace {
// The mask colour that means "no transparent colour".
constexpr Colour NoMaskColour = 0xFFFFFFFF;
}  // namespace

// Pictures are only ever appended, so an index handed out by addToImageList stays good until the
// list is destroyed. Each one is exactly width by height, which drawImageListItem relies on when
// it reads rows and columns.
struct ImageList {
    struct Picture {
        // A copy of the source's pixels, so later changes to the source bitmap don't show here.
        Bitmap pixels;
        bool transparent = false;
        std::uint16_t key = 0;  // compared in RGB565, so near colours that collapse together all count
    };
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool masked = false;
    std::vector<Picture> pictures;
};

ImageList* createImageList(std::int32_t width, std::int32_t height, bool masked, std::int32_t initial,
                           std::int32_t /*grow: the vector grows as it needs*/) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* list = new ImageList;
    list->width = width;
    list->height = height;
    list->masked = masked;
    // Only a hint: a count outside 1 to 1023 is ignored and the list is still created.
    if (initial > 0 && initial < 1024) list->pictures.reserve(std::size_t(initial));
    return list;
}

std::int32_t addToImageList(ImageList* list, const Bitmap* bitmap, Colour maskColour) {
    if (!list || !bitmap) return -1;
    std::lock_guard lock(surfaceLock());
    const Rect source = gfx::surfaceBounds(*bitmap);
    // Pictures take the bitmap's top rows; a bitmap shorter than the list's pictures gives none.
    if (source.height() < list->height) return -1;
    // Rounds down: a source 70 wide cut into 16-pixel pictures gives 4, and the last 6 columns are
    // dropped.
    const std::int32_t count = source.width() / list->width;
    if (count <= 0) return -1;
    const auto first = std::int32_t(list->pictures.size());
    for (std::int32_t i = 0; i < count; ++i) {
        // The list must be masked and a real mask colour given; otherwise the key is stored but
        // drawing ignores it.
        ImageList::Picture picture{Bitmap(list->width, list->height), list->masked && maskColour != NoMaskColour,
                                   toRgb565(maskColour)};
        for (std::int32_t y = 0; y < list->height; ++y) {
            const std::uint16_t* from = bitmap->row(y) + std::size_t(i) * std::size_t(list->width);
            std::copy(from, from + list->width, picture.pixels.row(y));
        }
        list->pictures.push_back(std::move(picture));
    }
    // The new pictures have consecutive indexes from this one on.
    return first;
}

ImageList* imageListFromBitmap(const Bitmap& strip, std::int32_t glyphWidth, std::int32_t grow, Colour maskColour) {
    // The strip's full height becomes the picture height, and the list is masked so that
    // maskColour takes effect.
    ImageList* list = createImageList(glyphWidth, strip.height, true, 0, grow);
    if (!list) return nullptr;
    if (addToImageList(list, &strip, maskColour) < 0) {
        destroyImageList(list);
        return nullptr;
    }
    return list;
}

bool drawImageListItem(const ImageList* list, std::int32_t index, Dc* dc, std::int32_t x, std::int32_t y) {
    if (!list || !dc || index < 0 || index >= std::int32_t(list->pictures.size())) return false;
    const ImageList::Picture& picture = list->pictures[std::size_t(index)];
    std::lock_guard lock(surfaceLock());
    const Point at{gfx::clampCoordinate(x) + dc->origin.x, gfx::clampCoordinate(y) + dc->origin.y};
    // In surface coordinates. Clipping also moves the first pixel read: with at.x at -5 and a
    // writable area starting at 0, the first column comes from from[5].
    const Rect target = intersectRect(Rect{at.x, at.y, at.x + list->width, at.y + list->height}, gfx::writableRect(*dc));
    for (std::int32_t row = target.top; row < target.bottom; ++row) {
        const std::uint16_t* from = picture.pixels.row(row - at.y);
        std::uint16_t* to = dc->surface->row(row);
        for (std::int32_t col = target.left; col < target.right; ++col) {
            const std::uint16_t value = from[col - at.x];
            if (!picture.transparent || value != picture.key) to[col] = value;
        }
    }
    // Also true when clipping left nothing to draw; false means a null argument or a bad index.
    return true;
}

std::int32_t imageListCount(const ImageList* list) { return list ? std::int32_t(list->pictures.size()) : 0; }

void destroyImageList(ImageList* list) { delete list; }

}  // namespace plat
