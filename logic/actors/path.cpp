/*
 * Finds a walkable cell path with A* and thins it to way points joined by a short turn and a
 * straight run. find_path returns cell centres, goal first and without headings. smooth_path takes
 * such a list, gets the move between two points from plan_turn_segment and lets segment_clear
 * decide whether the map leaves it free. The map is read as column * 64 + row, and a nonzero cell
 * is blocked. The search arrays are kept per thread but cleared in each call, so a result depends
 * on the arguments alone.
 */
#include "logic/actors/path.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/arith.hpp"

namespace vask {

namespace {

constexpr int32_t kWindow = 96;
constexpr int32_t kCells = kWindow * kWindow;
// Longest path returned, counting the goal but not the start. A longer one is given up, not cut
// short.
constexpr size_t kMaxPathCells = 63;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRadius = 0.1;

// Uses the scale of the step costs, 64 for one straight cell: a difference of (3, 4) gives 320.
int32_t estimate_exact(int32_t dc, int32_t dr)
{
    return saturating_cast<int32_t>(64.0 * std::sqrt(double(dc) * dc + double(dr) * dr));
}

// Cell differences inside the search stay within the map (0..63 either way),
// so the estimates come from a table.
struct EstimateTable {
    std::array<int32_t, 64 * 64> v{};
    EstimateTable()
    {
        for (int32_t a = 0; a < 64; ++a)
            for (int32_t b = 0; b < 64; ++b) v[a * 64 + b] = estimate_exact(a, b);
    }
};

int32_t estimate(int32_t dc, int32_t dr)
{
    // Built on the first call and then reused; C++ runs this initialisation once even if several
    // threads arrive together.
    static const EstimateTable table;
    dc = dc < 0 ? -dc : dc;
    dr = dr < 0 ? -dr : dr;
    // A start off the map can lie 64 cells from the goal, one past the table, so that case is
    // computed directly.
    if (dc > 63 || dr > 63) return estimate_exact(dc, dr);
    return table.v[dc * 64 + dr];
}

// fmod keeps the sign of its input, so a negative remainder is lifted by a full turn: -pi/2
// becomes 3pi/2. Tiny positive remainders count as zero.
double reduce_angle(double a)
{
    double r = std::fmod(a, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r < 1e-8 ? 0.0 : r;
}

// Tests the point and the corners of a 0.1 wide square around it, so a point right beside a
// blocked cell fails too. The range check must precede the lookup: a row of 64 would otherwise
// read the next column.
bool sample_clear(const CombinedMap& map, double x, double y)
{
    static constexpr double probes[5][2] = {{0, 0}, {0.05, 0.05}, {-0.05, 0.05}, {0.05, -0.05}, {-0.05, -0.05}};
    for (const auto& p : probes) {
        const int32_t i = saturating_cast<int32_t>(x + p[0]);
        const int32_t j = saturating_cast<int32_t>(y + p[1]);
        if (i < 0 || i > 63 || j < 0 || j > 63) return false;
        if (map[static_cast<size_t>(i) * 64 + static_cast<size_t>(j)] != 0) return false;
    }
    return true;
}

// Probes the move every 0.2 from its start, first on the arc, then on the tangent line. The end is
// not probed: length 0.5 is tested at 0, 0.2 and 0.4, and length 0 passes untested.
bool segment_clear(const CombinedMap& map, const TurnSegment& s)
{
    for (int k = 0;; ++k) {
        const double d = 0.2 * k;
        if (!(d < s.length)) return true;
        double x, y;
        if (d < s.arc_length) {
            const double a = s.start_angle + s.direction * d / kRadius;
            x = s.centre_x + kRadius * std::cos(a);
            y = s.centre_y + kRadius * std::sin(a);
        } else {
            x = s.tangent_x + (d - s.arc_length) * std::cos(s.end_heading);
            y = s.tangent_y + (d - s.arc_length) * std::sin(s.end_heading);
        }
        if (!sample_clear(map, x, y)) return false;
    }
}

}  // namespace

std::optional<std::vector<PathPoint>> find_path(const CombinedMap& map, int32_t sc, int32_t sr, int32_t gc, int32_t gr)
{
    const int64_t dcol = int64_t{gc} - sc, drow = int64_t{gr} - sr;
    if (std::abs(dcol) > 64 || std::abs(drow) > 64) return std::nullopt;
    // Shifts map cells so that the midpoint of start and goal lands on window cell 48. Columns 10
    // and 20 have midpoint 15, so the shift is 33 and they become 43 and 53. Map cells outside the
    // window are not searched, even if a detour there exists.
    const int64_t oc = 48 - (std::min(sc, gc) + std::abs(dcol) / 2);
    const int64_t orr = 48 - (std::min(sr, gr) + std::abs(drow) / 2);
    const int64_t wsc = sc + oc, wsr = sr + orr, wgc = gc + oc, wgr = gr + orr;
    auto inside = [](int64_t v) { return v >= 0 && v < kWindow; };
    if (!inside(wsc) || !inside(wsr) || !inside(wgc) || !inside(wgr)) return std::nullopt;
    // A goal off the map or blocked is never entered, so the search could only run dry.
    if (gc < 0 || gc > 63 || gr < 0 || gr > 63 || map[static_cast<size_t>(gc) * 64 + static_cast<size_t>(gr)] != 0)
        return std::nullopt;

    struct Cell {
        int32_t g = 0, f = 0;
        uint32_t seq = 0;  // position in the open list's order
        // Window index of the cell before this one, -1 for the start and for unreached cells. The
        // largest index, 9215, fits in 16 bits.
        int16_t parent = -1;
        bool reached = false, open = false;
    };
    // Nothing survives a call: the arrays are only reused to spare the allocation.
    thread_local std::vector<Cell> cells;
    cells.assign(kCells, Cell{});
    // The open list in entry order, picked by lowest f: a heap on (f, entry
    // sequence) with stale entries skipped gives the same choice.
    struct Entry {
        int32_t f;
        uint32_t seq;
        int32_t cell;
        bool operator>(const Entry& o) const { return f != o.f ? f > o.f : seq > o.seq; }
    };
    thread_local std::vector<Entry> open;
    open.clear();
    const auto later = [](const Entry& x, const Entry& y) { return x > y; };
    const auto push = [&](Entry e) {
        open.push_back(e);
        std::push_heap(open.begin(), open.end(), later);
    };
    uint32_t next_seq = 0;
    const int32_t start = static_cast<int32_t>(wsc * kWindow + wsr);
    const int32_t goal = static_cast<int32_t>(wgc * kWindow + wgr);
    cells[start] = {0, estimate(gc - sc, gr - sr), next_seq, -1, true, true};
    push({cells[start].f, next_seq++, start});

    // Column step, row step and cost. The order matters: neighbours entered earlier get a lower
    // seq and win ties on f.
    static constexpr int32_t kSteps[8][3] = {{0, -1, 64}, {1, 0, 64}, {0, 1, 64},  {-1, 0, 64},
                                             {1, -1, 90}, {1, 1, 90}, {-1, 1, 90}, {-1, -1, 90}};
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), later);
        const Entry e = open.back();
        open.pop_back();
        Cell& cur = cells[e.cell];
        // The heap cannot change an entry in place, so an improved cell is pushed again. Older
        // entries no longer match the cell's f and seq, or find it closed, and are dropped here.
        if (!cur.open || cur.f != e.f || cur.seq != e.seq) continue;
        // The goal keeps its open flag on this exit, which the check after the loop relies on.
        if (e.cell == goal) break;
        cur.open = false;
        const int32_t ci = e.cell / kWindow, cj = e.cell % kWindow;
        for (const auto& st : kSteps) {
            const int32_t ni = ci + st[0], nj = cj + st[1];
            if (ni < 0 || ni >= kWindow || nj < 0 || nj >= kWindow) continue;
            const int64_t mi = ni - oc, mj = nj - orr;
            if (mi < 0 || mi > 63 || mj < 0 || mj > 63) continue;
            if (map[static_cast<size_t>(mi * 64 + mj)] != 0) continue;
            const int32_t n = ni * kWindow + nj;
            if (n == start) continue;
            const int32_t g = cur.g + st[2];
            Cell& nb = cells[n];
            // Closed cells may be improved and reopened as well. The estimate can exceed the real
            // cost, as (2, 2) gives 181 while two diagonal steps cost 180, so a closed cell is not
            // taken as final.
            if (nb.reached && g >= nb.g) continue;
            nb.g = g;
            nb.f = g + estimate(gc - static_cast<int32_t>(mi), gr - static_cast<int32_t>(mj));
            nb.parent = static_cast<int16_t>(e.cell);
            nb.reached = true;
            // A cell still open keeps its seq, and so its place among equals, when its cost drops;
            // a reopened one queues at the end.
            if (!nb.open) {
                nb.open = true;
                nb.seq = next_seq++;
            }
            push({nb.f, nb.seq, n});
        }
    }
    if (!cells[goal].reached || !cells[goal].open) return std::nullopt;

    std::vector<PathPoint> path;
    // Follows the parents back from the goal. If start and goal are the same cell the result is an
    // empty path, which differs from no path.
    for (int32_t c = goal; c != start;) {
        if (path.size() == kMaxPathCells || c < 0) return std::nullopt;
        const double i = c / kWindow - oc, j = c % kWindow - orr;
        path.push_back({i + 0.5, j + 0.5, -1});
        c = cells[c].parent;
    }
    return path;
}

// Tries a circle on either side of the heading and keeps the shorter move, direction -1 on a tie.
// From (0, 0) with heading 0 to (0, 1), direction 1 has its centre at (0, 0.1), an arc of about
// 0.17 and a line of about 0.89, 1.06 in all; direction -1 needs about 1.58 and loses.
std::optional<TurnSegment> plan_turn_segment(double pu, double pv, double heading, double tu, double tv)
{
    auto candidate = [&](int dir) -> std::optional<TurnSegment> {
        TurnSegment s;
        s.direction = dir;
        // Angle from the circle's centre to the starting point, a quarter turn off the heading so
        // that the arc leaves along the heading.
        const double phi = reduce_angle(heading + (dir < 0 ? 1 : -1) * std::numbers::pi / 2);
        s.start_angle = phi;
        s.centre_x = pu - kRadius * std::cos(phi);
        s.centre_y = pv - kRadius * std::sin(phi);
        const double dx = tu - s.centre_x, dy = tv - s.centre_y;
        const double d2 = dx * dx + dy * dy;
        const double d = std::sqrt(d2);
        // No tangent reaches a target inside the circle. The negated test also turns away NaN.
        if (!(d >= kRadius)) return std::nullopt;
        const double base = std::atan2(dy, dx);
        // Angle of the point where the arc ends: there the radius is perpendicular to the line to
        // the target, which gives the acos term.
        const double psi = dir < 0 ? base + std::acos(kRadius / d) : base - std::acos(kRadius / d);
        s.arc_length = kRadius * reduce_angle(dir < 0 ? phi - psi : psi - phi);
        s.tangent_x = s.centre_x + kRadius * std::cos(psi);
        s.tangent_y = s.centre_y + kRadius * std::sin(psi);
        const double rest = d2 - kRadius * kRadius;
        s.length = s.arc_length + std::sqrt(std::max(rest, 0.0));
        s.end_heading = rest > 0 ? (dir < 0 ? psi - std::numbers::pi / 2 : psi + std::numbers::pi / 2) : phi;
        return s;
    };
    const auto neg = candidate(-1), pos = candidate(1);
    if (neg && pos) return neg->length > pos->length ? pos : neg;
    return neg ? neg : pos;
}

std::vector<PathPoint> smooth_path(const CombinedMap& map, int32_t sc, int32_t sr, std::vector<PathPoint> p)
{
    std::reverse(p.begin(), p.end());
    if (p.empty()) return p;
    if (p[0].heading < 0)
        if (auto s = plan_turn_segment(sc, sr, 0, p[0].u, p[0].v)) p[0].heading = s->end_heading;
    PathPoint anchor{double(sc), double(sr), 0};
    // p[d] is the point that may be dropped and p[w] the one after it; anchor is the last point
    // kept, at first the start.
    size_t d = 0, w = 1;
    while (w < p.size()) {
        const auto s = plan_turn_segment(anchor.u, anchor.v, anchor.heading, p[w].u, p[w].v);
        // A clear move from the anchor to p[w] makes p[d] needless. Only a point with a successor
        // is erased, so the goal stays. A missing segment counts as blocked.
        if (s && (s->length == 0 || segment_clear(map, *s))) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(d));
            if (p[d].heading < 0) p[d].heading = s->end_heading;
            w = d + 1;
        } else {
            // p[d] is needed, so it becomes the anchor and the test moves on by one point.
            anchor = p[d];
            if (anchor.heading < 0) anchor.heading = 0;
            if (p[w].heading < 0)
                if (auto s2 = plan_turn_segment(anchor.u, anchor.v, anchor.heading, p[w].u, p[w].v))
                    p[w].heading = s2->end_heading;
            d = w;
            w = d + 1;
        }
    }
    std::reverse(p.begin(), p.end());
    return p;
}

}  // namespace vask
