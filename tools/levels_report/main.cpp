// The difficulty curve of the thirty levels, measured: every level played by six bots (idle,
// walk, hide, camp, rush and a competent player) over several seeds, written as docs/levels.md
// with its plot docs/levels.svg.
//
//   levels_report [--seeds N] [--out DIR] [--level N] [--bot NAME]
// With --level only that level is played and each run is printed; nothing is written. With --bot
// only that bot plays.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "level_trial.h"
#include "levels/level_catalog.h"

namespace {

using level_trial::Player;

// The bots of the report, in the order of its columns.
constexpr Player kBots[] = {Player::Idle, Player::Walk, Player::Hide,
                            Player::Camp, Player::Rush, Player::Competent};
// The table headers, separator rows and each Row's bots array are sized from this, so a bot added
// to kBots gets its column in both tables without further edits.
constexpr std::size_t kBotCount = std::size(kBots);
// The competent bot is found by position, not by name. It has to stay last in kBots, or the plot
// and the medians in the block summary would silently describe another bot.
constexpr std::size_t kCompetent = kBotCount - 1;

// What one bot made of one level over the seeds.
struct BotRow {
    // Filled in by main once all seeds of this bot have been played. A bot left out by --bot keeps
    // these initial values.
    int wins = 0;
    // Stays at -1 when no run was won. cell() and the plot test for a negative value and leave the
    // time out, so it must not be treated as a real duration.
    double medianWin = -1;    // seconds, over the won runs
    double medianDamage = 0;  // hit points lost, over all runs
};

// The result of one level: one BotRow per entry of kBots, in the same order, plus stall figures
// pooled over all the bots that played.
struct Row {
    int level = 0;
    // Not owned. It points into the catalogue's levels vector held by main, so the catalogue must
    // outlive the rows and its vector must not change while they are in use.
    const LevelPlan* plan = nullptr;
    int seeds = 0;
    BotRow bots[kBotCount];
    // Soldiers on their way somewhere that made no way, over every bot's runs.
    long stuckFrames = 0, walkingFrames = 0;
    // The longest single stall in seconds, a maximum over the runs, while the two frame counts
    // above are sums.
    double longestStall = 0;
    // The curve is drawn from the competent bot alone. These two accessors are what svg() reads,
    // and the block summary takes its win times from the first.
    double medianWin() const { return bots[kCompetent].medianWin; }
    double medianDamage() const { return bots[kCompetent].medianDamage; }
};

// Takes its own copy because it sorts. An empty list gives -1, the same mark for "no value" that
// BotRow starts with. An odd count gives the middle element and an even count the mean of the
// middle two: 10, 20, 30, 40 gives (20 + 30) / 2 = 25.
double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A mission name not listed here gets the general wording at the end instead of an error.
const char* missionWords(const std::string& m) {
    if (m == "Mission1") return "clear the area";
    if (m == "Mission2") return "reach the car, 30 s, no weapon";
    if (m == "Mission3") return "hold position, kill all";
    if (m == "Mission4") return "kill all in 120 s";
    if (m == "Mission5") return "plant the bomb, get clear";
    return "kill every soldier";
}

// Fixed-point text with the given number of decimals: 12.34 becomes "12.3". snprintf stops at the
// buffer's size, so a longer text would be cut.
std::string fixed(double v, int digits = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// A zero whole, as when no soldier ever walked, prints 0.00% instead of dividing by zero. 3 of 400
// frames gives 0.75%.
std::string percent(long part, long whole) {
    return fixed(whole ? 100.0 * double(part) / double(whole) : 0.0, 2) + "%";
}

// Median win time and median damage taken per level, on one plot, with the block bounds.
std::string svg(const std::vector<Row>& rows) {
    const double w = 900, h = 420, left = 60, right = 60, top = 30, bottom = 50;
    // Starting both scales at 10 keeps the later divisions away from zero and lets a median win of
    // -1 pass through max without effect.
    double maxTime = 10, maxDamage = 10;
    for (const Row& r : rows) {
        maxTime = std::max(maxTime, r.medianWin());
        maxDamage = std::max(maxDamage, r.medianDamage());
    }
    // Rounded up to a full ten so that the highest point stays inside the plot: a top median of
    // 83.2 s gives an axis ending at 90.
    maxTime = std::ceil(maxTime / 10) * 10;
    maxDamage = std::ceil(maxDamage / 10) * 10;
    // Level 1 falls on the left edge at x = 60 and level 30 on the right edge at 840, with 29
    // equal steps between them.
    auto x = [&](int level) { return left + (w - left - right) * (level - 1) / 29.0; };
    // SVG's y grows downwards, hence the 1 - v / max: zero lands on the bottom axis at y = 370 and
    // the maximum at y = 30. The two curves share the area but each has its own scale.
    auto yt = [&](double v) { return top + (h - top - bottom) * (1 - v / maxTime); };
    auto yd = [&](double v) { return top + (h - top - bottom) * (1 - v / maxDamage); };
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The background bands come first because SVG paints in document order; drawn later they would
    // cover the curves. Each reaches 10 units past its first and last level, which still leaves a
    // narrow gap, since levels are about 27 units apart.
    for (int b = 0; b < 3; ++b) {
        double x0 = x(b * 10 + 1) - 10, x1 = x(b * 10 + 10) + 10;
        s << "<rect x=\"" << x0 << "\" y=\"" << top << "\" width=\"" << x1 - x0 << "\" height=\""
          << h - top - bottom << "\" fill=\"" << (b % 2 ? "#f2f2f2" : "#e8eef7") << "\"/>\n";
        s << "<text x=\"" << (x0 + x1) / 2 << "\" y=\"" << top - 10
          << "\" text-anchor=\"middle\">block " << b + 1 << "</text>\n";
    }
    s << "<line x1=\"" << left << "\" y1=\"" << h - bottom << "\" x2=\"" << w - right << "\" y2=\""
      << h - bottom << "\" stroke=\"black\"/>\n";
    for (int l = 1; l <= 30; l += 1)
        if (l == 1 || l % 5 == 0)
            s << "<text x=\"" << x(l) << "\" y=\"" << h - bottom + 16
              << "\" text-anchor=\"middle\">" << l << "</text>\n";
    s << "<text x=\"" << w / 2 << "\" y=\"" << h - 12 << "\" text-anchor=\"middle\">level</text>\n";
    // Five labels per axis, at quarters of the scale. With a maximum of 90 they read 0, 22.5, 45,
    // 67.5 and 90.
    for (int i = 0; i <= 4; ++i) {
        double vt = maxTime * i / 4, vd = maxDamage * i / 4;
        s << "<text x=\"" << left - 6 << "\" y=\"" << yt(vt) + 4 << "\" text-anchor=\"end\" "
          << "fill=\"#1f5fbf\">" << vt << "</text>\n";
        s << "<text x=\"" << w - right + 6 << "\" y=\"" << yd(vd) + 4 << "\" fill=\"#c0392b\">"
          << vd << "</text>\n";
    }
    s << "<text x=\"" << left << "\" y=\"" << h - 28 << "\" fill=\"#1f5fbf\">competent bot: "
      << "median win time (s, left)</text>\n<text x=\"" << w - right << "\" y=\"" << h - 28
      << "\" text-anchor=\"end\" fill=\"#c0392b\">median damage taken (right)</text>\n";
    // Draws one curve from a function that picks the value and one that scales it. The circles go
    // straight to the stream while the path is collected in a string and written after them.
    auto line = [&](auto value, auto y, const char* colour) {
        std::string path;
        for (const Row& r : rows) {
            double v = value(r);
            // A level the competent bot never won has no time and gets no point. The path then
            // runs straight from the point before it to the one after.
            if (v < 0) continue;
            // The first point kept, whichever level it belongs to, opens the path with M, and the
            // others extend it with L.
            path += (path.empty() ? "M" : " L") + fixed(x(r.level)) + "," + fixed(y(v));
            s << "<circle cx=\"" << x(r.level) << "\" cy=\"" << y(v) << "\" r=\"3\" fill=\""
              << colour << "\"/>\n";
        }
        s << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"2\"/>\n";
    };
    line([](const Row& r) { return r.medianWin(); }, yt, "#1f5fbf");
    line([](const Row& r) { return r.medianDamage(); }, yd, "#c0392b");
    s << "</svg>\n";
    return s.str();
}

// One bot's cell: its wins, its median win time and its median damage.
std::string cell(const BotRow& b, int seeds) {
    std::string out = std::to_string(b.wins) + "/" + std::to_string(seeds);
    if (b.medianWin >= 0) out += ", " + fixed(b.medianWin, 0) + " s";
    return out + ", " + fixed(b.medianDamage, 0) + " hp";
}

// Builds the whole page as a string. seeds and limit only feed the introduction; the tables take
// the seed count from each row. It reads every row's plan, so none may be null.
std::string markdown(const std::vector<Row>& rows, int seeds, double limit) {
    std::ostringstream s;
    s << "# The thirty levels and their difficulty\n\n"
      << "Written by `make levels-report` (tools/levels_report), which plays every level in the "
         "headless gameplay scene with six bots, each for up to "
      << limit
      << " s of game time. Every bot plays only through the controls the level shows (taps on "
         "Fire, the movement pad held and dragged, swipes over the view to look round), as the "
         "window hands a touch screen's input to the game:\n\n"
         "- **idle** never touches the screen;\n"
         "- **walk** holds the movement pad full ahead from the start;\n"
         "- **hide** walks to the nearest place out of every soldier's sight and stays there, "
         "never firing;\n"
         "- **camp** never leaves the spawn point, turning to shoot each soldier that comes into "
         "sight;\n"
         "- **rush** runs by the shortest way at the nearest soldier, firing at what it sees;\n"
         "- **competent** goes for the nearest soldier (or the car, or the bomb place) by the "
         "shortest way, stops to shoot once close, with a human's reaction time (0.15 to 0.45 "
         "s) and aim error, and gets out of sight behind cover while it is being hurt.\n\n"
         "Each level is played by each bot with "
      << seeds
      << " seeds (the seed sets the bot's reaction time, turning speed and aim, and the "
         "enemies' own chances). A cell gives the wins, the median win time over the won runs "
         "and the median damage taken (hit points) over all runs.\n\n"
      << "![difficulty curve](levels.svg)\n\n";
    for (int block = 0; block < 3; ++block) {
        s << "## Block " << block + 1 << " (levels " << block * 10 + 1 << " to " << block * 10 + 10
          << ")\n\n| Level | Title | Layout | Mission | Enemies |";
        for (Player p : kBots) s << " " << level_trial::playerName(p) << " |";
        s << " Soldiers stuck |\n|---|---|---|---|---|";
        // The separator row needs as many cells as the header: five fixed ones, one per bot and
        // one for the stuck soldiers. A change to the header has to be made here too.
        for (std::size_t b = 0; b < kBotCount; ++b) s << "---|";
        s << "---|\n";
        for (const Row& r : rows) {
            // Levels count from 1, so 1 is subtracted before dividing: level 10 gives block 0 and
            // level 11 gives block 1.
            if ((r.level - 1) / 10 != block) continue;
            s << "| " << r.level << " | " << r.plan->title << " | " << r.plan->layout << " | "
              << r.plan->mission << ": " << missionWords(r.plan->mission) << " | "
              << r.plan->enemies.size() << " |";
            for (const BotRow& b : r.bots) s << " " << cell(b, r.seeds) << " |";
            s << " " << percent(r.stuckFrames, r.walkingFrames) << ", longest "
              << fixed(r.longestStall) << " s |\n";
        }
        s << "\n";
    }
    s << "## By block\n\nWins of each bot over the block's runs, the competent bot's median win "
         "time over its won runs on levels without a time limit, and the soldiers' stalls.\n\n"
         "| Block |";
    for (Player p : kBots) s << " " << level_trial::playerName(p) << " wins |";
    s << " Competent median win (untimed) | Soldiers stuck |\n|---|";
    for (std::size_t b = 0; b < kBotCount; ++b) s << "---|";
    s << "---|---|\n";
    for (int block = 0; block < 3; ++block) {
        int wins[kBotCount] = {}, runs = 0;
        std::vector<double> untimed;
        long stuck = 0, walking = 0;
        for (const Row& r : rows) {
            if ((r.level - 1) / 10 != block) continue;
            for (std::size_t b = 0; b < kBotCount; ++b) wins[b] += r.bots[b].wins;
            runs += r.seeds;
            const std::string& m = r.plan->mission;
            // Only these missions enter the untimed median, as a time limit would cap the win
            // time. Levels without a competent win are kept out too, since their -1 would pull the
            // median down.
            if ((m == "Mission1" || m == "Mission3" || m == "Mission6") && r.medianWin() >= 0)
                untimed.push_back(r.medianWin());
            // Frames are summed before the division, so a level with much walking weighs more than
            // one with little; averaging the levels' percentages would give another figure.
            stuck += r.stuckFrames;
            walking += r.walkingFrames;
        }
        s << "| " << block + 1 << " |";
        // runs covers one bot's runs over the block, for example 10 levels with 10 seeds make 100.
        // The max with 1 avoids a division by zero for a block that has no rows.
        for (int w : wins)
            s << " " << w << "/" << runs << " (" << fixed(100.0 * w / std::max(runs, 1), 0)
              << "%) |";
        s << " " << fixed(median(untimed)) << " s | " << percent(stuck, walking) << " |\n";
    }
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 10;
    // 0 stands for all levels, which is why the level numbers start at 1.
    int only = 0;
    std::string bot;
    std::filesystem::path out = "docs";
    // Options are read as name and value pairs, hence the step of two.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        // atoi yields 0 for text that is not a number, and the max turns that into one seed. With
        // at least one run per bot the damage list is never empty.
        if (a == "--seeds")
            seeds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--out")
            out = argv[i + 1];
        else if (a == "--level")
            only = std::atoi(argv[i + 1]);
        else if (a == "--bot")
            bot = argv[i + 1];
        else {
            std::cerr << "usage: levels_report [--seeds N] [--out DIR] [--level N] [--bot NAME]\n";
            return 2;
        }
    }
    // Long enough for a careful win on the biggest level.
    const double limit = 240;
    auto catalog = shippedLevels();
    std::vector<Row> rows;
    const int count = static_cast<int>(catalog->levels.size());
    // Checked against the catalogue before any level is played, so a wrong number fails at once
    // with exit code 2.
    if (only < 0 || only > count) {
        std::cerr << "no level " << only << "\n";
        return 2;
    }
    for (int n = 1; n <= count; ++n) {
        if (only && n != only) continue;
        Row r;
        r.level = n;
        r.plan = &catalog->levels[static_cast<std::size_t>(n - 1)];
        r.seeds = seeds;
        std::cerr << "level " << n << ":";
        for (std::size_t b = 0; b < kBotCount; ++b) {
            if (!bot.empty() && bot != level_trial::playerName(kBots[b])) continue;
            std::vector<double> times, damage;
            // Seeds run from 1 upwards, the same for every bot and level, so a run printed with
            // --level can be repeated by its number, and a larger --seeds keeps the earlier seeds
            // and adds to them.
            for (int k = 1; k <= seeds; ++k) {
                auto o = level_trial::play({n, kBots[b], static_cast<std::uint32_t>(k), limit});
                // Only won runs give a time, while damage is taken from every run. The number of
                // times is therefore also the number of wins.
                if (o.won) times.push_back(o.seconds);
                damage.push_back(o.damageTaken);
                r.stuckFrames += o.stuckFrames;
                r.walkingFrames += o.walkingFrames;
                r.longestStall = std::max(r.longestStall, o.longestStall);
                // With a single level chosen, each run gets its own line. A run neither won nor
                // lost is shown as "limit".
                if (only)
                    std::cerr << "\n  " << level_trial::playerName(kBots[b]) << " seed " << k
                              << ": "
                              << (o.won    ? "won"
                                  : o.lost ? "lost"
                                           : "limit")
                              << " at " << fixed(o.seconds) << " s, damage " << fixed(o.damageTaken)
                              << ", soldiers stuck " << o.stuckFrames << " of " << o.walkingFrames
                              << " walking frames, longest " << fixed(o.longestStall) << " s";
            }
            BotRow& row = r.bots[b];
            row.wins = static_cast<int>(times.size());
            row.medianWin = median(times);
            row.medianDamage = median(damage);
            std::cerr << " " << level_trial::playerName(kBots[b]) << " " << cell(row, seeds) << ";";
        }
        std::cerr << " stuck " << percent(r.stuckFrames, r.walkingFrames) << "\n";
        rows.push_back(r);
    }
    // A run narrowed to one level or one bot ends here, so its partial rows never overwrite the
    // full report.
    if (only || !bot.empty()) return 0;
    std::filesystem::create_directories(out);
    // Each stream is a temporary that is flushed and closed at the end of its statement, so both
    // files are closed before the message below is printed.
    std::ofstream(out / "levels.md") << markdown(rows, seeds, limit);
    std::ofstream(out / "levels.svg") << svg(rows);
    std::cerr << "wrote " << (out / "levels.md").string() << " and "
              << (out / "levels.svg").string() << "\n";
    return 0;
}
