// The drawing and projection algorithms exactly as they are defined, kept apart from the
// production code so that tests and fuzz targets can hold it to them: the walks as written for
// points inside the frame, and the same walks on an unbounded canvas for points anywhere, of
// which only the frame's window is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "geometry/types.h"

namespace support {

// A frame of 320x200 bytes with guard zones on both sides. The guards hold a value that the
// drawing under test never stores, so any write past either end shows.
class KeptImage {
  public:
    static constexpr std::size_t keep = 4096;
    KeptImage();
    // Frame bytes set to fond, guards to the complement of coul.
    void prepare(std::uint8_t background_colour, std::uint8_t coul);
    std::uint8_t* image() { return bytes_.data() + keep; }
    const std::uint8_t* image() const { return bytes_.data() + keep; }
    bool guards_intact() const;
    // Index of the first byte (guards included, frame at 0) where the two differ, or -1.
    long difference(const KeptImage& other) const;

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t guard_value_ = 0;
};

// The line walk as written: 16-bit working values, the pixel carried as a byte offset. Both end
// points must lie in the frame.
void line_as_written(std::uint8_t* image, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                     std::int16_t y2, std::uint8_t coul);
// The same walk for any end points, on a canvas large enough for all of them, with no clipping;
// the canvas is seen through the 320x200 window at image.
void line_unbounded(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t coul);

// The polygon filler as written: a 200-row span table, 16-bit unsigned row bounds, one block
// fill per row. Every point must lie in 0..320 x 0..200.
void poly_as_written(std::uint8_t* image, const cubes::_2D* points, int nbcotes, std::uint8_t coul);
// The same filler with a span table for every row a 16-bit point can reach and no clipping,
// its fill seen through the 320x200 window.
void poly_unbounded(std::uint8_t* image, const cubes::_2D* points, int nbcotes, std::uint8_t coul);

// Whether the points satisfy the filler's own limits, and the line's.
bool poly_in_frame(const cubes::_2D* points, int nbcotes);
bool line_in_frame(int x1, int y1, int x2, int y2);

// World position of a vertex as written: double sums grouped left to right, stored as floats.
cubes::_3D world_as_written(const cubes::_3D& local, const float m[4][4]);
// The projection as written, up to the conversion to an integer. monde.z may be rewritten.
void projection_as_written(cubes::_sommet& s);
// A screen coordinate from a real: truncation toward zero inside the 16-bit range, the nearer
// end of the range beyond it, and 0 for a NaN.
std::int16_t expected_coordinate(double v);

// Whether a value of the setting name reads as the setting documents, judged by patterns of
// the documented values rather than by the parser's own code.
bool acceptable_setting(const std::string& name, const std::string& value);

// The stand-in's settings, and an environment holding only what a case puts in
// setting_values, read through read_setting.
inline const char* const setting_names[] = {"CUBES_DISPLAY", "CUBES_FRAMES", "CUBES_REFRESH",
                                            "CUBES_RECORD",  "CUBES_ASPECT", "CUBES_FULLSCREEN"};
inline std::map<std::string, std::string> setting_values;
inline const char* read_setting(const char* name) {
    auto it = setting_values.find(name);
    return it == setting_values.end() ? nullptr : it->second.c_str();
}

// Floats equal bit for bit, or both NaN.
bool same_float(float a, float b);

} // namespace support
