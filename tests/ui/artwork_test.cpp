// The window's artwork as it ships: the "PNG" strips and the icon inside Uninstaller.exe, read
// back from the built program and decoded by GDI+ as the window does.
#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "base/win/handles.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint32_t kProductBlue = 0xFF007BFF;
constexpr uint32_t kPaleBlue = 0xFFB8DDFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr double kPi = 3.14159265358979323846;

int A(uint32_t c) { return c >> 24; }
int R(uint32_t c) { return (c >> 16) & 0xFF; }
int G(uint32_t c) { return (c >> 8) & 0xFF; }
int B(uint32_t c) { return c & 0xFF; }

// Decoded pixels, straight (not premultiplied) ARGB, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

class ShippedArtwork : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&s_gdiplus, &input, nullptr), Gdiplus::Ok);
        // As a data file: the resources are read without running or binding the program.
        s_module.reset(LoadLibraryExW(TestBinPath(L"Uninstaller.exe").c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(s_module) << "error " << GetLastError();
    }
    static void TearDownTestSuite()
    {
        s_module.reset();
        Gdiplus::GdiplusShutdown(s_gdiplus);
    }

    // A resource's bytes where they lie, in the module that stays loaded for the whole suite.
    struct Bytes {
        const uint8_t* start = nullptr;
        size_t count = 0;
        const uint8_t* data() const { return start; }
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        uint8_t operator[](size_t i) const { return start[i]; }
    };
    static Bytes ResourceBytes(int id, const wchar_t* type)
    {
        HRSRC found = FindResourceW(s_module.get(), MAKEINTRESOURCEW(id), type);
        if (!found) return {};
        DWORD size = SizeofResource(s_module.get(), found);
        HGLOBAL loaded = LoadResource(s_module.get(), found);
        auto* data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
        return data ? Bytes{data, size} : Bytes{};
    }

    // The PNG resource decoded to 32-bit ARGB; an empty picture when missing or undecodable.
    static Picture Png(int id)
    {
        Picture picture;
        Bytes bytes = ResourceBytes(id, L"PNG");
        if (bytes.empty()) return picture;
        IStream* stream = SHCreateMemStream(bytes.data(), UINT(bytes.size()));
        if (!stream) return picture;
        {
            Gdiplus::Bitmap bitmap(stream);
            Gdiplus::BitmapData data{};
            Gdiplus::Rect all(0, 0, INT(bitmap.GetWidth()), INT(bitmap.GetHeight()));
            if (bitmap.GetLastStatus() == Gdiplus::Ok &&
                bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
                picture.width = INT(data.Width);
                picture.height = INT(data.Height);
                for (UINT y = 0; y < data.Height; ++y) {
                    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                                  ptrdiff_t(y) * data.Stride);
                    picture.pixels.insert(picture.pixels.end(), row, row + data.Width);
                }
                bitmap.UnlockBits(&data);
            }
        }
        stream->Release();
        return picture;
    }

    static ULONG_PTR s_gdiplus;
    static UniqueHmodule s_module;
};

ULONG_PTR ShippedArtwork::s_gdiplus = 0;
UniqueHmodule ShippedArtwork::s_module;

// Contrast ratio of white text over an opaque colour (1 to 21).
double WhiteContrast(uint32_t c)
{
    auto linear = [](int v) {
        double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    double luminance = 0.2126 * linear(R(c)) + 0.7152 * linear(G(c)) + 0.0722 * linear(B(c));
    return 1.05 / (luminance + 0.05);
}

}  // namespace

TEST_F(ShippedArtwork, EveryImageHasItsPixelSizeAndWholeFrames)
{
    struct Case {
        int id, width, height, frames;
    };
    const Case cases[] = {
        {100, 278, 52, 1}, {101, 148, 148, 1}, {102, 600, 404, 1}, {105, 460, 288, 3},
        {106, 14, 56, 4},  {107, 14, 28, 2},   {109, 78, 48, 2},   {110, 78, 48, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Picture p = Png(c.id);
        ASSERT_FALSE(p.pixels.empty()) << "missing or undecodable";
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.height % c.frames, 0);
    }
}

TEST_F(ShippedArtwork, SkyIsOpaqueBlueLighterBelowAndKeepsWhiteTextReadable)
{
    Picture sky = Png(102);
    ASSERT_EQ(sky.width, 600);
    ASSERT_EQ(sky.height, 404);
    for (uint32_t c : sky.pixels) ASSERT_EQ(A(c), 255) << "the page background must be opaque";

    auto rowAverage = [&](int y, int (*channel)(uint32_t)) {
        long sum = 0;
        for (int x = 0; x < sky.width; ++x) sum += channel(sky.At(x, y));
        return sum / sky.width;
    };
    EXPECT_NEAR(rowAverage(0, R), R(kProductBlue), 24);
    EXPECT_NEAR(rowAverage(0, G), G(kProductBlue), 24);
    EXPECT_EQ(rowAverage(0, B), 255);
    EXPECT_GT(rowAverage(403, R), rowAverage(0, R) + 40) << "the sky lightens towards the bottom";

    // Where the window writes white text on the sky (page units = image pixels): at least 3:1.
    struct Area {
        const char* what;
        int x0, y0, x1, y1;
    };
    const Area areas[] = {
        {"logo", 20, 20, 159, 46},           {"close cross", 560, 17, 582, 39},
        {"heading", 0, 76, 600, 110},        {"reasons", 95, 135, 285, 255},
        {"right column", 304, 140, 584, 270}, {"version line", 470, 336, 590, 354},
        {"thank-you text", 0, 100, 600, 165}, {"ring label", 205, 86, 395, 276},
    };
    for (const Area& a : areas) {
        double worst = 21;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) worst = std::min(worst, WhiteContrast(sky.At(x, y)));
        EXPECT_GE(worst, 3.0) << a.what;
    }
}

TEST_F(ShippedArtwork, LogoAndRingAreWhiteOnTransparency)
{
    for (int id : {100, 101}) {
        SCOPED_TRACE(id);
        Picture p = Png(id);
        ASSERT_FALSE(p.pixels.empty());
        int solid = 0;
        for (uint32_t c : p.pixels) {
            if (A(c) == 0) continue;
            ASSERT_EQ(c | 0xFF000000u, kWhite) << "only white, with alpha for the soft edges";
            solid += A(c) >= 128;
        }
        EXPECT_GT(solid, 500);
        EXPECT_EQ(A(p.At(0, 0)), 0);
        EXPECT_EQ(A(p.At(p.width - 1, p.height - 1)), 0);
    }

    // The ring: transparent inside, and walking round its middle line meets exactly two gaps.
    Picture ring = Png(101);
    ASSERT_EQ(ring.width, 148);
    EXPECT_EQ(A(ring.At(74, 74)), 0);
    const int steps = 720;
    std::vector<bool> solid(steps);
    for (int i = 0; i < steps; ++i) {
        double a = 2 * kPi * i / steps;
        int x = int(74 + 69.5 * std::cos(a)), y = int(74 + 69.5 * std::sin(a));
        solid[i] = A(ring.At(x, y)) > 0;
    }
    int gaps = 0, gapSteps = 0;
    for (int i = 0; i < steps; ++i) {
        gaps += solid[(i + steps - 1) % steps] && !solid[i];
        gapSteps += !solid[i];
    }
    EXPECT_EQ(gaps, 2);
    EXPECT_LT(gapSteps, steps / 8) << "the gaps are small";
}

TEST_F(ShippedArtwork, StripFramesComeInTheOrderTheControlsSelect)
{
    // Completed button (normal, hover, disabled): white, very light blue, light blue.
    Picture completed = Png(105);
    ASSERT_EQ(completed.height, 288);
    uint32_t c0 = completed.At(230, 48), c1 = completed.At(230, 96 + 48), c2 = completed.At(230, 192 + 48);
    EXPECT_EQ(c0, kWhite);
    EXPECT_EQ(A(c1), 255);
    EXPECT_EQ(A(c2), 255);
    EXPECT_EQ(B(c1), 255);
    EXPECT_EQ(B(c2), 255);
    EXPECT_GT(R(c0), R(c1));
    EXPECT_GT(R(c1), R(c2));
    EXPECT_GT(R(c2), 160) << "still light enough for blue text";

    // "Use again": product blue, then a darker blue.
    Picture useAgain = Png(109);
    ASSERT_EQ(useAgain.height, 48);
    uint32_t u0 = useAgain.At(39, 12), u1 = useAgain.At(39, 36);
    EXPECT_EQ(u0, kProductBlue);
    EXPECT_EQ(A(u1), 255);
    EXPECT_LT(R(u1) + G(u1) + B(u1), R(u0) + G(u0) + B(u0));
    EXPECT_GT(B(u1), G(u1));

    // "Uninstall": outlined in product blue with a light inside, then filled product blue.
    Picture uninstall = Png(110);
    ASSERT_EQ(uninstall.height, 48);
    EXPECT_TRUE(A(uninstall.At(39, 12)) == 0 || uninstall.At(39, 12) == kWhite);
    EXPECT_EQ(uninstall.At(39, 2), kProductBlue);
    EXPECT_EQ(uninstall.At(39, 20), kProductBlue);
    EXPECT_EQ(uninstall.At(39, 24 + 12), kProductBlue);

    // Check boxes: the inside of the box at (3, 3) clears any tick; the border crosses (7, 1).
    auto countWhere = [](const Picture& p, int frame, bool (*match)(uint32_t)) {
        int n = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x) n += match(p.At(x, frame * 14 + y));
        return n;
    };
    auto isWhite = [](uint32_t c) { return c == kWhite; };
    auto isBlue = [](uint32_t c) { return A(c) == 255 && B(c) == 255 && R(c) < 100; };
    auto isGrey = [](uint32_t c) { return A(c) == 255 && std::abs(R(c) - B(c)) < 24 && R(c) > 120 && R(c) < 230; };

    // Keep-cache box (normal, checked, disabled, checked and disabled).
    Picture keep = Png(106);
    ASSERT_EQ(keep.height, 56);
    EXPECT_EQ(A(keep.At(3, 3)), 0);
    EXPECT_EQ(keep.At(7, 1), kProductBlue);
    EXPECT_EQ(countWhere(keep, 0, isWhite), 0);
    EXPECT_EQ(keep.At(3, 14 + 3), kProductBlue);
    EXPECT_GT(countWhere(keep, 1, isWhite), 4) << "white tick";
    EXPECT_EQ(A(keep.At(3, 28 + 3)), 0);
    EXPECT_TRUE(isGrey(keep.At(7, 28 + 1)));
    EXPECT_TRUE(isGrey(keep.At(3, 42 + 3)));
    EXPECT_GT(countWhere(keep, 3, isWhite), 4) << "white tick";

    // Reason box (unchecked, checked): pale blue outline; white box with a blue tick.
    Picture reason = Png(107);
    ASSERT_EQ(reason.height, 28);
    EXPECT_EQ(A(reason.At(3, 3)), 0);
    EXPECT_EQ(reason.At(7, 1), kPaleBlue);
    EXPECT_EQ(reason.At(3, 14 + 3), kWhite);
    EXPECT_EQ(countWhere(reason, 0, isBlue), 0);
    EXPECT_GT(countWhere(reason, 1, isBlue), 4) << "blue tick";
}

// The buttons' windows are clipped to a rounded region (corner ellipses of half the width and
// half the height). Anything drawn outside it would be cut off with a hard edge, at any DPI.
TEST_F(ShippedArtwork, ButtonBarsLieInsideTheButtonsRoundedRegion)
{
    struct Case {
        int id, frames, width, height, dpi;  // control size in 96-DPI units
    };
    const Case cases[] = {
        {105, 3, 230, 48, 96}, {109, 2, 78, 24, 96}, {110, 2, 78, 24, 96},
        {105, 3, 230, 48, 144}, {109, 2, 78, 24, 144}, {110, 2, 78, 24, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.dpi << " dpi");
        Picture p = Png(c.id);
        ASSERT_FALSE(p.pixels.empty());
        int w = MulDiv(c.width, c.dpi, 96), h = MulDiv(c.height, c.dpi, 96);
        UniqueGdiObject region(CreateRoundRectRgn(0, 0, w, h, w / 2, h / 2));
        ASSERT_TRUE(region);
        int frameHeight = p.height / c.frames, outside = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (A(p.At(x, y)) == 0) continue;
                // The strip frame is stretched over the control: map the pixel's centre.
                int cx = int((x + 0.5) * w / p.width), cy = int(((y % frameHeight) + 0.5) * h / frameHeight);
                outside += !PtInRegion(static_cast<HRGN>(region.get()), cx, cy);
            }
        }
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(ShippedArtwork, IconHoldsFourSizesThatTheSystemLoads)
{
    Bytes group = ResourceBytes(1, RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    int count = group[4] | (group[5] << 8);
    ASSERT_EQ(group.size(), 6u + 14u * count);  // icon directory header, then 14-byte entries
    std::set<int> sizes;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = group.data() + 6 + 14 * i;
        int size = e[0] ? e[0] : 256;
        int id = e[12] | (e[13] << 8);
        SCOPED_TRACE(size);
        sizes.insert(size);
        Bytes image = ResourceBytes(id, RT_ICON);
        ASSERT_FALSE(image.empty());
        // The function only reads the bytes (its parameter is not const).
        HICON icon = CreateIconFromResourceEx(const_cast<uint8_t*>(image.data()), DWORD(image.size()), TRUE,
                                              0x00030000, size, size, LR_DEFAULTCOLOR);
        ASSERT_TRUE(icon) << "error " << GetLastError();
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObjectW(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, size);
        EXPECT_EQ(bm.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
}
