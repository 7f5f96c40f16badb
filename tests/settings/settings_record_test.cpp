/*
 * Pins the values default_settings gives for a folder, and how canvas packs colours and font style
 * flags into integers, so a change to either fails here.
 */
#include <gtest/gtest.h>

#include "settings/settings.h"

using namespace settings;

TEST(SettingsRecord, DefaultsAreThoseOfAFreshStart)
{
    const t_settings s = default_settings("/opt/q/");
    EXPECT_EQ(s.zoom_frame_rate, 0);
    EXPECT_EQ(s.zoom_magnification, 0);
    EXPECT_EQ(s.zoom_acceleration, 0);
    EXPECT_EQ(s.block_colour, 65535u);           // yellow
    EXPECT_EQ(s.crosshair_colour, 0u);           // black
    // With red in the lowest byte, 16776960 is 0xFFFF00: blue 255, green 255, red 0.
    EXPECT_EQ(s.background_colour, 16776960u);   // aqua
    EXPECT_EQ(s.titles_font_name, "Arial");
    EXPECT_EQ(s.titles_font_colour, 8388736u);   // purple
    EXPECT_EQ(s.messages_font_name, "Arial");
    EXPECT_EQ(s.messages_font_colour, 16711680u);  // blue
    EXPECT_EQ(s.messages_font_size, 9);
    EXPECT_EQ(s.messages_font_style, 0);
    EXPECT_TRUE(s.bitmapped_background);
    EXPECT_EQ(s.background_bitmap_file, "/opt/q/jade.bmp");
    EXPECT_EQ(s.graphics_level, 1);
    EXPECT_EQ(s.expiry_days, 7);
}

TEST(SettingsRecord, ColoursAreRedInTheLowestByte)
{
    EXPECT_EQ(canvas::rgb(255, 0, 0), 0x000000FFu);
    EXPECT_EQ(canvas::rgb(0, 0, 255), 0x00FF0000u);
    // The sum is 0x0F only if the flags together cover exactly the four lowest bits.
    EXPECT_EQ(canvas::fs_bold | canvas::fs_italic | canvas::fs_underline | canvas::fs_strikeout, 0x0F);
}
