#include "lettering/parts.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace glasspane::lettering {
namespace {

// The design's shapes (which pieces touch, how many counters a part has) are judged at four times
// the page's resolution, finer than any gap the emboldening could close.
constexpr int DesignScale = 4;

FT_Pos floorPixels(FT_Pos v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
FT_Pos ceilPixels(FT_Pos v) { return -floorPixels(-v); }
int floorDiv(int v, int by) { return v >= 0 ? v / by : -((-v + by - 1) / by); }

class Outline {
public:
    Outline(FT_Library library, int points, int contours) : library_(library) {
        if (FT_Outline_New(library, static_cast<FT_UInt>(points), contours, &outline_) != 0) library_ = nullptr;
    }
    ~Outline() {
        if (library_ != nullptr) FT_Outline_Done(library_, &outline_);
    }
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;
    bool valid() const { return library_ != nullptr; }
    FT_Outline& get() { return outline_; }

private:
    FT_Library library_;
    FT_Outline outline_{};
};

std::unique_ptr<Outline> copyOf(FT_Library library, const FT_Outline& from) {
    auto copy = std::make_unique<Outline>(library, from.n_points, from.n_contours);
    if (!copy->valid() || FT_Outline_Copy(&from, &copy->get()) != 0) return nullptr;
    return copy;
}

// One-bit ink on a raster, y up, its lower left pixel at (left, bottom); a pixel of margin
// all round, so that the background outside is one piece.
struct Mask {
    int left = 0, bottom = 0, width = 0, height = 0;
    std::vector<std::uint8_t> ink;  // bottom row first

    bool at(int x, int y) const {
        x -= left;
        y -= bottom;
        return x >= 0 && y >= 0 && x < width && y < height &&
               ink[static_cast<std::size_t>(y * width + x)] != 0;
    }
    std::size_t count() const { return static_cast<std::size_t>(std::count(ink.begin(), ink.end(), 1)); }
};

// The most edges of `outline`'s control polygon that meet the middle line of one row of its
// raster, or of one column (26.6 units, rows and columns 64 wide). Each stretch of outline the
// rasteriser keeps for a row crosses the row's middle line, and a curve keeps within its control
// polygon, which thus meets the line at least as often: a bound on what the rasteriser keeps.
int densestCrossing(const FT_Outline& outline, int rows, int columns) {
    int densest = 0;
    for (const bool across : {true, false}) {
        const int cells = across ? rows : columns;
        std::vector<int> change(static_cast<std::size_t>(cells) + 1, 0);
        for (int c = 0, first = 0; c < outline.n_contours; first = outline.contours[c++] + 1)
            for (int p = first; p <= outline.contours[c]; ++p) {
                const FT_Vector& a = outline.points[p];
                const FT_Vector& b = outline.points[p == outline.contours[c] ? first : p + 1];
                const FT_Pos low = across ? std::min(a.y, b.y) : std::min(a.x, b.x);
                const FT_Pos high = across ? std::max(a.y, b.y) : std::max(a.x, b.x);
                // The rows (or columns) whose middle line the edge meets.
                const auto from = static_cast<int>(std::max<FT_Pos>(ceilPixels(low - 32), 0));
                const auto to = static_cast<int>(std::min<FT_Pos>(floorPixels(high - 32), cells - 1));
                if (to < from) continue;
                ++change[static_cast<std::size_t>(from)];
                --change[static_cast<std::size_t>(to) + 1];
            }
        int meeting = 0;
        for (int i = 0; i < cells; ++i) densest = std::max(densest, meeting += change[static_cast<std::size_t>(i)]);
    }
    return densest;
}

// Draws `from` emboldened by (sx, sy), at `scale` times the page's resolution. An outline that
// encloses nothing (a stray point, a line drawn back on itself) has no ink to grow, and is drawn
// as it is.
Drawing render(FT_Library library, const FT_Outline& from, int scale, FT_Pos sx, FT_Pos sy, Mask& mask) {
    mask = Mask{};
    auto copy = copyOf(library, from);
    if (!copy) return Drawing::Failed;
    FT_Outline& outline = copy->get();
    if (outline.n_points == 0) return Drawing::Drawn;
    if ((sx != 0 || sy != 0) && FT_Outline_Get_Orientation(&outline) != FT_ORIENTATION_NONE &&
        FT_Outline_EmboldenXY(&outline, sx, sy) != 0)
        return Drawing::Failed;
    if (scale != 1) {
        const FT_Matrix grow{static_cast<FT_Fixed>(scale) << 16, 0, 0, static_cast<FT_Fixed>(scale) << 16};
        FT_Outline_Transform(&outline, &grow);
    }
    FT_BBox box{};
    FT_Outline_Get_CBox(&outline, &box);
    mask.left = static_cast<int>(floorPixels(box.xMin)) - 1;
    mask.bottom = static_cast<int>(floorPixels(box.yMin)) - 1;
    mask.width = static_cast<int>(ceilPixels(box.xMax)) + 1 - mask.left;
    mask.height = static_cast<int>(ceilPixels(box.yMax)) + 1 - mask.bottom;
    FT_Outline_Translate(&outline, -static_cast<FT_Pos>(mask.left) * 64, -static_cast<FT_Pos>(mask.bottom) * 64);
    const int pitch = (mask.width + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(pitch * mask.height), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(mask.height);
    bitmap.width = static_cast<unsigned>(mask.width);
    bitmap.pitch = pitch;  // the top row first
    bitmap.buffer = bits.data();
    bitmap.num_grays = 2;
    bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    if (densestCrossing(outline, mask.height, mask.width) > MostEdgesAcross) return Drawing::TooDense;
    if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) return Drawing::Failed;
    mask.ink.assign(static_cast<std::size_t>(mask.width * mask.height), 0);
    for (int row = 0; row < mask.height; ++row)
        for (int x = 0; x < mask.width; ++x)
            if ((bits[static_cast<std::size_t>(row * pitch + x / 8)] >> (7 - x % 8)) & 1)
                mask.ink[static_cast<std::size_t>((mask.height - 1 - row) * mask.width + x)] = 1;
    return Drawing::Drawn;
}

// The counters: the pieces of background (side by side, not corner to corner) that the ink
// closes in, each as its pixels' centre, in the mask's raster.
std::vector<std::pair<int, int>> counters(const Mask& mask) {
    std::vector<std::pair<int, int>> found;
    std::vector<std::uint8_t> seen(mask.ink);
    std::vector<int> stack;
    for (int start = 0; start < mask.width * mask.height; ++start) {
        if (seen[static_cast<std::size_t>(start)] != 0) continue;
        seen[static_cast<std::size_t>(start)] = 1;
        stack.assign(1, start);
        bool open = false;
        long sumX = 0, sumY = 0, n = 0;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % mask.width, y = at / mask.width;
            sumX += x, sumY += y, ++n;
            open = open || x == 0 || y == 0 || x == mask.width - 1 || y == mask.height - 1;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= mask.width || ny >= mask.height) continue;
                const auto i = static_cast<std::size_t>(ny * mask.width + nx);
                if (seen[i] != 0) continue;
                seen[i] = 1;
                stack.push_back(ny * mask.width + nx);
            }
        }
        if (!open)
            found.emplace_back(mask.left + static_cast<int>(sumX / n), mask.bottom + static_cast<int>(sumY / n));
    }
    return found;
}

// Whether two masks' inks touch, side by side or corner to corner.
bool touch(const Mask& a, const Mask& b) {
    if (a.left + a.width < b.left || b.left + b.width < a.left || a.bottom + a.height < b.bottom ||
        b.bottom + b.height < a.bottom)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.ink[static_cast<std::size_t>(y * a.width + x)] == 0) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (b.at(a.left + x + dx, a.bottom + y + dy)) return true;
        }
    return false;
}

struct Contour {
    std::size_t glyph = 0;
    int index = 0;
};

// The outline made of the given contours of the placed glyphs.
std::unique_ptr<Outline> outlineOf(FT_Library library, const std::vector<std::unique_ptr<Outline>>& glyphs,
                                   const std::vector<Contour>& contours) {
    const auto span = [&](const Contour& c) {
        const FT_Outline& o = glyphs[c.glyph]->get();
        const int first = c.index == 0 ? 0 : o.contours[c.index - 1] + 1;
        return std::pair<int, int>(first, o.contours[c.index]);
    };
    int points = 0;
    for (const Contour& c : contours) points += span(c).second - span(c).first + 1;
    auto made = std::make_unique<Outline>(library, points, static_cast<int>(contours.size()));
    if (!made->valid()) return nullptr;
    FT_Outline& out = made->get();
    int at = 0;
    for (std::size_t k = 0; k < contours.size(); ++k) {
        const FT_Outline& o = glyphs[contours[k].glyph]->get();
        const auto [first, last] = span(contours[k]);
        for (int p = first; p <= last; ++p, ++at) {
            out.points[at] = o.points[p];
            out.tags[at] = o.tags[p];
        }
        out.contours[k] = static_cast<short>(at - 1);
        out.flags = o.flags;
    }
    return made;
}

// Twice the area a contour's control points enclose, y up: negative when clockwise.
long long doubledArea(const FT_Outline& o, int first, int last) {
    long long sum = 0;
    for (int p = first; p <= last; ++p) {
        const FT_Vector& a = o.points[p];
        const FT_Vector& b = o.points[p == last ? first : p + 1];
        sum += static_cast<long long>(a.x) * b.y - static_cast<long long>(b.x) * a.y;
    }
    return sum;
}

bool inside(const FT_Outline& o, int first, int last, FT_Vector point) {
    bool in = false;
    for (int p = first, q = last; p <= last; q = p++) {
        const FT_Vector& a = o.points[p];
        const FT_Vector& b = o.points[q];
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < a.x + static_cast<double>(b.x - a.x) * static_cast<double>(point.y - a.y) /
                                static_cast<double>(b.y - a.y))
            in = !in;
    }
    return in;
}

// The pieces of one glyph: each outer contour with the counters inside it.
void addPieces(const FT_Outline& o, std::size_t glyph, std::vector<std::vector<Contour>>& pieces) {
    struct Shape {
        int first, last;
        long long area;
    };
    std::vector<Shape> shapes;
    for (int c = 0; c < o.n_contours; ++c) {
        const int first = c == 0 ? 0 : o.contours[c - 1] + 1;
        shapes.push_back(Shape{first, o.contours[c], doubledArea(o, first, o.contours[c])});
    }
    const FT_Orientation orientation = FT_Outline_Get_Orientation(const_cast<FT_Outline*>(&o));
    const auto outer = [&](const Shape& s) {
        if (orientation == FT_ORIENTATION_NONE) return true;
        return (s.area < 0) == (orientation == FT_ORIENTATION_TRUETYPE);
    };
    std::vector<std::size_t> pieceOf(shapes.size(), SIZE_MAX);
    for (std::size_t c = 0; c < shapes.size(); ++c)
        if (outer(shapes[c])) {
            pieceOf[c] = pieces.size();
            pieces.push_back({Contour{glyph, static_cast<int>(c)}});
        }
    for (std::size_t c = 0; c < shapes.size(); ++c) {
        if (pieceOf[c] != SIZE_MAX) continue;
        // A counter belongs to the smallest outer contour around it.
        std::size_t best = SIZE_MAX;
        for (std::size_t k = 0; k < shapes.size(); ++k)
            if (outer(shapes[k]) && inside(o, shapes[k].first, shapes[k].last, o.points[shapes[c].first]) &&
                (best == SIZE_MAX || std::llabs(shapes[k].area) < std::llabs(shapes[best].area)))
                best = k;
        if (best == SIZE_MAX) {
            pieces.push_back({Contour{glyph, static_cast<int>(c)}});
        } else {
            pieces[pieceOf[best]].push_back(Contour{glyph, static_cast<int>(c)});
        }
    }
}

std::size_t root(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

Drawing drawKeepingParts(FT_Library library, std::span<const PlacedOutline> glyphs, FT_Pos strength,
                      PagePicture& picture) {
    std::vector<std::unique_ptr<Outline>> placed;
    std::vector<std::vector<Contour>> pieces;
    for (const PlacedOutline& glyph : glyphs) {
        auto copy = copyOf(library, *glyph.outline);
        if (!copy) return Drawing::Failed;
        FT_Outline_Translate(&copy->get(), glyph.x, glyph.y);
        addPieces(copy->get(), placed.size(), pieces);
        placed.push_back(std::move(copy));
    }

    // Pieces that touch in the design are one part.
    std::vector<Mask> design(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto outline = outlineOf(library, placed, pieces[i]);
        if (!outline) return Drawing::Failed;
        if (const Drawing d = render(library, outline->get(), DesignScale, 0, 0, design[i]); d != Drawing::Drawn)
            return d;
    }
    std::vector<std::size_t> parent(pieces.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = i + 1; j < pieces.size(); ++j)
            if (root(parent, i) != root(parent, j) && touch(design[i], design[j]))
                parent[root(parent, i)] = root(parent, j);
    std::vector<std::vector<Contour>> parts;
    std::vector<std::size_t> partOfRoot(pieces.size(), SIZE_MAX);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::size_t& part = partOfRoot[root(parent, i)];
        if (part == SIZE_MAX) {
            part = parts.size();
            parts.emplace_back();
        }
        parts[part].insert(parts[part].end(), pieces[i].begin(), pieces[i].end());
    }

    // Each part as drawn: emboldened as far as its counters allow.
    const FT_Pos steps[][2] = {{strength, strength},
                               {strength, strength / 2},
                               {strength, 0},
                               {strength / 2, 0},
                               {0, 0}};
    std::vector<Mask> drawn(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const auto outline = outlineOf(library, placed, parts[p]);
        Mask plain;
        if (!outline) return Drawing::Failed;
        if (const Drawing d = render(library, outline->get(), DesignScale, 0, 0, plain); d != Drawing::Drawn) return d;
        const std::vector<std::pair<int, int>> wanted = counters(plain);
        std::size_t found = 0;
        for (const auto& [sx, sy] : steps) {
            if (const Drawing d = render(library, outline->get(), 1, sx, sy, drawn[p]); d != Drawing::Drawn) return d;
            found = counters(drawn[p]).size();
            if (found >= wanted.size()) break;
        }
        if (found >= wanted.size()) continue;
        // Too small a counter for the threshold even unemboldened: fully emboldened, with a
        // pixel opened at the middle of each.
        if (const Drawing d = render(library, outline->get(), 1, strength, strength, drawn[p]); d != Drawing::Drawn)
            return d;
        for (const auto& [x, y] : wanted) {
            const int px = floorDiv(x, DesignScale) - drawn[p].left;
            const int py = floorDiv(y, DesignScale) - drawn[p].bottom;
            if (px > 0 && py > 0 && px < drawn[p].width - 1 && py < drawn[p].height - 1)
                drawn[p].ink[static_cast<std::size_t>(py * drawn[p].width + px)] = 0;
        }
    }

    // The larger parts first; each smaller one clears its ring in what is already drawn.
    std::vector<std::size_t> order(parts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<std::size_t> inkCount(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) inkCount[p] = drawn[p].count();
    // A cluster's body is its largest part; a part that is no cluster's body is a mark.
    std::map<unsigned, std::size_t> bodyOf;
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (const Contour& c : parts[p]) {
            const auto [at, fresh] = bodyOf.try_emplace(glyphs[c.glyph].cluster, p);
            if (!fresh && inkCount[p] > inkCount[at->second]) at->second = p;
        }
    std::vector<bool> mark(parts.size(), true);
    for (const auto& [cluster, body] : bodyOf) mark[body] = false;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return inkCount[a] > inkCount[b]; });
    // Which part holds each pixel, from 1; 0 where none does. Top row first.
    std::vector<std::size_t> line(static_cast<std::size_t>(FrameWidth * FrameHeight), 0);
    const auto cell = [&](int x, int y) -> std::size_t* {
        const int row = FrameHeight - 1 - y;
        if (x < 0 || row < 0 || x >= FrameWidth || row >= FrameHeight) return nullptr;
        return &line[static_cast<std::size_t>(row * FrameWidth + x)];
    };
    for (const std::size_t p : order) {
        const Mask& m = drawn[p];
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                if (m.ink[static_cast<std::size_t>(y * m.width + x)] == 0) continue;
                for (int dy = -MarkClearance; dy <= MarkClearance; ++dy)
                    for (int dx = -MarkClearance; dx <= MarkClearance; ++dx) {
                        std::size_t* c = cell(m.left + x + dx, m.bottom + y + dy);
                        if (c == nullptr || *c == 0) continue;
                        // The wider ring only between a mark and a letter's body.
                        const bool near = std::abs(dx) <= Clearance && std::abs(dy) <= Clearance;
                        if (near || mark[p] != mark[*c - 1]) *c = 0;
                    }
            }
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                if (m.ink[static_cast<std::size_t>(y * m.width + x)] != 0)
                    if (std::size_t* c = cell(m.left + x, m.bottom + y)) *c = p + 1;
    }
    for (int row = 0; row < FrameHeight; ++row)
        for (int x = 0; x < FrameWidth; ++x)
            if (line[static_cast<std::size_t>(row * FrameWidth + x)] != 0)
                picture[static_cast<std::size_t>(row * (FrameWidth / 8) + x / 8)] |=
                    static_cast<std::uint8_t>(0x80u >> (x % 8));
    return Drawing::Drawn;
}

}  // namespace glasspane::lettering
