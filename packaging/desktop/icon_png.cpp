// qandor-icon-png: the program's icon (res/qandor.ico, drawn by res/make_icon.cpp) as
// a PNG for the desktop's menu entry, each pixel made a SCALE x SCALE square. Built
// and run by the release build; its output depends on nothing but the two files.
//
//   qandor-icon-png ICON.ico SCALE OUTPUT.png
//
// The icon holds one image of 4 bits a pixel: the directory (6 bytes, then 16 a
// image), a BITMAPINFOHEADER of twice the height, 16 palette entries (blue, green,
// red, 0), the colour rows bottom-up, then the 1-bit transparency mask bottom-up, each
// row padded to 4 bytes. The PNG is 8-bit RGBA, its pixels in stored deflate blocks
// (no compression: the file stays small, and no library is needed).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<Rgba> pixels;  // top row first
};

// Little-endian reads that refuse what lies outside the file.
class IconReader {
public:
    explicit IconReader(const Bytes& bytes) : bytes_(bytes) {}
    bool Fits(std::size_t at, std::size_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }
    std::uint32_t U16(std::size_t at) const { return bytes_[at] | bytes_[at + 1] << 8; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    std::uint8_t U8(std::size_t at) const { return bytes_[at]; }

private:
    const Bytes& bytes_;
};

std::optional<Picture> ReadIcon(const Bytes& bytes) {
    const IconReader icon(bytes);
    if (!icon.Fits(0, 22) || icon.U16(0) != 0 || icon.U16(2) != 1 || icon.U16(4) < 1) return std::nullopt;
    const std::uint32_t offset = icon.U32(18);
    if (!icon.Fits(offset, 40 + 16 * 4) || icon.U32(offset) != 40) return std::nullopt;
    const std::uint32_t width = icon.U32(offset + 4), doubleHeight = icon.U32(offset + 8);
    if (width == 0 || width > 256 || doubleHeight % 2 != 0 || doubleHeight / 2 == 0 || doubleHeight / 2 > 256 ||
        icon.U16(offset + 14) != 4 || icon.U32(offset + 16) != 0) {
        return std::nullopt;
    }
    const std::uint32_t height = doubleHeight / 2;
    const std::size_t palette = offset + 40;
    const std::size_t colourRow = (width * 4 + 31) / 32 * 4, maskRow = (width + 31) / 32 * 4;
    const std::size_t colours = palette + 16 * 4, mask = colours + colourRow * height;
    if (!icon.Fits(mask, maskRow * height)) return std::nullopt;

    Picture picture{width, height, std::vector<Rgba>(std::size_t{width} * height)};
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::size_t row = height - 1 - y;  // stored bottom-up
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t pair = icon.U8(colours + row * colourRow + x / 2);
            const std::size_t entry = palette + 4 * (x % 2 == 0 ? pair >> 4 : pair & 0x0F);
            const bool transparent = (icon.U8(mask + row * maskRow + x / 8) >> (7 - x % 8) & 1) != 0;
            picture.pixels[std::size_t{y} * width + x] = {icon.U8(entry + 2), icon.U8(entry + 1), icon.U8(entry),
                                                          static_cast<std::uint8_t>(transparent ? 0 : 255)};
        }
    }
    return picture;
}

void AppendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t Crc32(const Bytes& bytes, std::size_t from) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void AppendChunk(Bytes& png, const char (&type)[5], const Bytes& data) {
    AppendBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    AppendBigEndian32(png, Crc32(png, typeAt));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each) and its Adler-32.
Bytes StoredZlib(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    AppendBigEndian32(out, b << 16 | a);
    return out;
}

Bytes EncodePng(const Picture& picture, std::uint32_t scale) {
    const std::uint32_t width = picture.width * scale, height = picture.height * scale;
    Bytes raw;
    raw.reserve((std::size_t{width} * 4 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgba& pixel = picture.pixels[std::size_t{y / scale} * picture.width + x / scale];
            raw.insert(raw.end(), {pixel.red, pixel.green, pixel.blue, pixel.alpha});
        }
    }
    Bytes header;
    AppendBigEndian32(header, width);
    AppendBigEndian32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", StoredZlib(raw));
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qandor-icon-png ICON.ico SCALE OUTPUT.png\n");
        return 2;
    }
    const long scale = std::strtol(argv[2], nullptr, 10);
    if (scale < 1 || scale > 16) {
        std::fprintf(stderr, "qandor-icon-png: SCALE must be 1 to 16\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<Picture> picture = ReadIcon(icon);
    if (!in.is_open() || !picture) {
        std::fprintf(stderr, "qandor-icon-png: %s is no icon of one 4-bit image\n", argv[1]);
        return 1;
    }
    const Bytes png = EncodePng(*picture, static_cast<std::uint32_t>(scale));
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr || std::fwrite(png.data(), 1, png.size(), file) != png.size() || std::fclose(file) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
