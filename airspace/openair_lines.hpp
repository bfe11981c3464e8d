// The lines of an OpenAir airspace file decoded, each into what it asks of the zone reader: the
// operations of a line, the points they give, and what a zone's outline comes to far from a flight.
// Internal to airspace/.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "shared/terrain_records.hpp"

// One thing a line of an airspace file asks of the zone reader, as its text alone (and the frame)
// decides it.
struct AsLineOp {
    enum class Kind : uint8_t {
        told,       // a problem of the line: level, text
        skip,       // a record skipped: why (text)
        console,    // a trace line (text)
        open_zone,  // an "AC" record: the class text
        name,       // "AN": the name as the zone takes it
        floor,      // "AL": its text
        ceiling,    // "AH": its text
        type,       // "AY": its text
        pen,        // "SP": values
        brush,      // "SB": values
        width,      // "V W=": width, m
        points,     // outline points: `count` of them, kept (from `first`) or made by `arc`; airway: "DY"
    };
    // Points of an arc or a circle around (xc, yc), made as they are used when too many to keep.
    struct Arc {
        double xc = 0.0, yc = 0.0, r = 0.0, t1 = 0.0, step = 0.0;
        int64_t n = 0;
        bool circle = false;  // the angle of point k is k 2 pi / n, else t1 + k step
    };
    Kind kind = Kind::told;
    int32_t level = 0;
    std::string text;
    int32_t values[5] = {0, 0, 0, 0, 0};
    double width = 0.0;
    int64_t first = -1;  // the first of the points kept; -1: made by `arc`
    int32_t count = 0;
    bool airway = false;
    Arc arc;
};

// What a zone's outline comes to wherever it lies far enough from a flight's window that one thinning
// distance holds for all its points: the box of the points its records give, and what thinning them
// (16 m; with Simplify_Distant_Airspace, the distance past the farthest step) and closing them make.
// Such a zone is not kept, and its points tell nothing but these counts, so a flight far from it needs
// only them.
struct AsOutline {
    struct Thinned {
        int32_t kept = 0;      // points after thinning, before closing
        int32_t closed = 0;    // points after closing
        int32_t repeated = 0;  // points dropped within the thinning distance of the point before
        bool enough = false;   // at least three distinct points once closed
        bool whole = false;    // its records give at least three distinct points (else its outline is cut)
    };
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
    int64_t given = 0;   // points given by its records
    bool plain = true;   // no airway record: its points are its outline
    Thinned fine, coarse;
};

struct AsDecodedLines {
    // What the decoding depends on besides the text: the frame, the language, the room for points.
    Projection frame;
    bool french = false;
    int32_t maxpts = 0;
    struct Line {
        bool starts_ac = false;  // the line starts with "AC" (counted as a zone past a full room)
        int32_t first_op = 0, ops = 0;
    };
    std::vector<Line> lines;
    std::vector<AsLineOp> ops;
    std::vector<std::pair<float, float>> points;
    // One per "AC" record in the file's order, made for a decoding kept for several flights (else none).
    std::vector<AsOutline> zones;

    bool made_for(const Projection& p, bool fr, int32_t room) const {
        const auto key = [](const Projection& q) {
            return std::tie(q.orig_e, q.orig_n, q.n0, q.rlon0, q.raddeg, q.degrad, q.initialized);
        };
        return key(frame) == key(p) && french == fr && maxpts == room;
    }
    // Point k of a points operation.
    std::pair<float, float> point(const AsLineOp& o, int64_t k) const {
        if (o.first >= 0) return points[std::size_t(o.first + k)];
        const AsLineOp::Arc& a = o.arc;
        const double t = a.circle ? double(k) * 2.0 * std::numbers::pi / double(a.n) : a.t1 + double(k) * a.step;
        return {float(a.xc + a.r * std::cos(t)), float(a.yc + a.r * std::sin(t))};
    }
};

// Decodes the lines of an airspace file one after the other into `out`: what each asks of the zone
// reader, with the problems it has, as its text decides them (the arc centre and direction, whether a
// zone began and its outline did, carried from line to line).
class LineDecoder {
public:
    explicit LineDecoder(AsDecodedLines& out);
    ~LineDecoder();
    LineDecoder(const LineDecoder&) = delete;
    LineDecoder& operator=(const LineDecoder&) = delete;
    // raw: the line as the reader takes it (its first characters, up to the reader's line length).
    void line(const std::string& raw);

private:
    class Decoding;
    std::unique_ptr<Decoding> d_;
};
