// The default background as the build makes it: a 24-bit BMP the drawing
// can tile, green, seamless at its edges, the same at every build.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t u16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr int side = 128;

struct JadeTest : testing::Test {
    std::vector<uint8_t> bmp = read_all(JADE_FILE);

    // Blue, green, red of the pixel at column x, row y from the top.
    const uint8_t* pixel(int x, int y) const { return &bmp[54 + ((side - 1 - y) * side + x) * 3]; }

    // Mean difference of all channels between two pixels, over a run of pairs.
    template <class F>
    double mean_step(F pair) const
    {
        double sum = 0;
        int count = 0;
        for (int i = 0; i < side; ++i) {
            const auto [a, b] = pair(i);
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a[c]) - int(b[c]));
            count += 3;
        }
        return sum / count;
    }
};

TEST_F(JadeTest, IsAnUncompressed24BitBitmapOf128By128)
{
    ASSERT_EQ(bmp.size(), 54u + side * side * 3);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(bmp, 2), bmp.size());
    EXPECT_EQ(u32(bmp, 10), 54u);
    EXPECT_EQ(u32(bmp, 14), 40u);
    EXPECT_EQ(u32(bmp, 18), uint32_t(side));
    EXPECT_EQ(u32(bmp, 22), uint32_t(side));
    EXPECT_EQ(u16(bmp, 26), 1);
    EXPECT_EQ(u16(bmp, 28), 24);
    EXPECT_EQ(u32(bmp, 30), 0u);
}

TEST_F(JadeTest, IsGreenAndJoinsItselfWithoutASeam)
{
    ASSERT_EQ(bmp.size(), 54u + side * side * 3);
    double b = 0, g = 0, r = 0;
    for (size_t i = 54; i < bmp.size(); i += 3) {
        b += bmp[i];
        g += bmp[i + 1];
        r += bmp[i + 2];
    }
    EXPECT_GT(g, 1.3 * r);
    EXPECT_GT(g, 1.3 * b);

    // Across the wrap the picture changes no more than between neighbours
    // anywhere inside it.
    double inside_x = 0, inside_y = 0;
    for (int k = 1; k < side; ++k) {
        inside_x = std::max(inside_x, mean_step([&](int i) { return std::pair(pixel(k - 1, i), pixel(k, i)); }));
        inside_y = std::max(inside_y, mean_step([&](int i) { return std::pair(pixel(i, k - 1), pixel(i, k)); }));
    }
    EXPECT_LE(mean_step([&](int i) { return std::pair(pixel(side - 1, i), pixel(0, i)); }), inside_x);
    EXPECT_LE(mean_step([&](int i) { return std::pair(pixel(i, side - 1), pixel(i, 0)); }), inside_y);
}

TEST_F(JadeTest, EveryRunOfTheGeneratorWritesTheSameBytes)
{
    const auto again = std::filesystem::temp_directory_path() / ("jade_again_" + std::to_string(::getpid()) + ".bmp");
    std::string program = MAKE_JADE;
    std::string target = again.string();
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_all(target), bmp);
    std::filesystem::remove(again);
}

}  // namespace
