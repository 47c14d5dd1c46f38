// Draws the program's icon, res/qandor.ico: one 32 x 32 image of 16 colours. A page
// of vertical Mongolian-like script lines with a lifebuoy over its corner, for a
// tool that rescues text from damaged documents.
//
// Not part of the build; the icon is committed. To redraw it:
//   g++ -std=c++20 -o /tmp/make_icon res/make_icon.cpp && /tmp/make_icon res/qandor.ico
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 32;

// The standard 16-colour VGA palette, as an icon stores it: blue, green, red, 0.
constexpr std::uint8_t kPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
enum Colour : std::uint8_t { Black = 0, Navy = 4, Gray = 8, Red = 9, White = 15 };
constexpr int kTransparent = -1;

using Image = std::vector<int>;  // kSize x kSize colour indexes, top row first

void Put(Image& image, int x, int y, int colour) {
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) image[y * kSize + x] = colour;
}

void DrawPage(Image& image) {
    constexpr int left = 4, right = 22, top = 1, bottom = 29, fold = 6;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const bool inFold = x - left > right - left - fold + (y - top);
            if (inFold) continue;
            const bool edge =
                x == left || x == right || y == top || y == bottom || x - left == right - left - fold + (y - top);
            Put(image, x, y, edge ? Black : White);
        }
    }
    for (int i = 0; i < fold; ++i) Put(image, right - fold + i, top + i, Black);
    for (int i = 1; i < fold; ++i) Put(image, right - fold, top + i, Gray);
    for (int i = 1; i < fold; ++i) Put(image, right - fold + i, top + fold, Gray);
}

// Mongolian script runs top to bottom: a stem with short strokes on alternating sides.
void DrawScriptLine(Image& image, int x, int top, int bottom) {
    for (int y = top; y <= bottom; ++y) Put(image, x, y, Navy);
    for (int y = top + 1; y < bottom; y += 3) {
        const int side = (y / 3) % 2 == 0 ? 1 : -1;
        Put(image, x + side, y, Navy);
        Put(image, x + 2 * side, y + 1, Navy);
    }
}

// A ring of alternating red and white quarters with a dark outline.
void DrawLifebuoy(Image& image, double cx, double cy) {
    constexpr double outer = 8.6, inner = 4.2;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r < inner) {
                // The page shows through the hole, without its outline.
                if (image[y * kSize + x] == Black) Put(image, x, y, White);
                continue;
            }
            if (r > outer) continue;
            if (r > outer - 1.0 || r < inner + 1.0) {
                Put(image, x, y, Black);
                continue;
            }
            const double turn = std::atan2(dy, dx) / (2 * 3.14159265358979) + 1.0 + 0.0625;
            const int quarter = static_cast<int>(turn * 4) % 4;
            Put(image, x, y, quarter % 2 == 0 ? Red : White);
        }
    }
}

void Append16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(std::vector<std::uint8_t>& out, unsigned value) {
    Append16(out, value & 0xFFFF);
    Append16(out, value >> 16);
}

// An .ico file of one 4-bit image: directory, BITMAPINFOHEADER of double height,
// palette, colour rows bottom-up, then the 1-bit transparency mask bottom-up.
std::vector<std::uint8_t> EncodeIcon(const Image& image) {
    constexpr unsigned colourRowBytes = kSize / 2, maskRowBytes = 4;
    constexpr unsigned imageBytes = 40 + 16 * 4 + kSize * (colourRowBytes + maskRowBytes);
    std::vector<std::uint8_t> out;
    Append16(out, 0);  // reserved
    Append16(out, 1);  // type: icon
    Append16(out, 1);  // one image
    out.insert(out.end(), {kSize, kSize, 16, 0});
    Append16(out, 1);  // planes
    Append16(out, 4);  // bits per pixel
    Append32(out, imageBytes);
    Append32(out, 6 + 16);  // offset of the image

    Append32(out, 40);
    Append32(out, kSize);
    Append32(out, kSize * 2);
    Append16(out, 1);
    Append16(out, 4);
    Append32(out, 0);  // no compression
    Append32(out, kSize * (colourRowBytes + maskRowBytes));
    Append32(out, 0);
    Append32(out, 0);
    Append32(out, 16);
    Append32(out, 0);
    for (const auto& colour : kPalette) out.insert(out.end(), {colour[2], colour[1], colour[0], 0});

    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; x += 2) {
            const auto index = [&](int px) {
                const int colour = image[y * kSize + px];
                return static_cast<std::uint8_t>(colour == kTransparent ? 0 : colour);
            };
            out.push_back(static_cast<std::uint8_t>(index(x) << 4 | index(x + 1)));
        }
    }
    for (int y = kSize - 1; y >= 0; --y) {
        std::uint32_t bits = 0;
        for (int x = 0; x < kSize; ++x) {
            if (image[y * kSize + x] == kTransparent) bits |= 0x80000000u >> x;
        }
        out.insert(out.end(), {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
                               static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
        return 2;
    }
    Image image(kSize * kSize, kTransparent);
    DrawPage(image);
    DrawScriptLine(image, 8, 4, 25);
    DrawScriptLine(image, 13, 4, 17);
    DrawScriptLine(image, 18, 9, 15);
    DrawLifebuoy(image, 22.0, 22.0);

    const std::vector<std::uint8_t> icon = EncodeIcon(image);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(icon.data(), 1, icon.size(), file) != icon.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
