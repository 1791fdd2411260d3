// The difficulty curve of the thirty levels, measured: every level played by an idle player and
// by the touch bot over several seeds, written as docs/levels.md with its plot docs/levels.svg.
//
//   levels_report [--seeds N] [--out DIR] [--level N]
// With --level only that level is played and each run is printed; nothing is written.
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

struct Row {
    int level = 0;
    const LevelPlan* plan = nullptr;
    double idleDeath = -1;  // median seconds to the loss over the runs lost
    int idleLosses = 0;
    bool idleLost = false;  // every idle run was lost
    int wins = 0;
    int seeds = 0;
    double medianWin = -1;
    double medianDamage = 0;
    int campWins = 0;
    // Soldiers on their way somewhere that made no way, over the bot's runs.
    long stuckFrames = 0, walkingFrames = 0;
    double longestStall = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* missionWords(const std::string& m) {
    if (m == "Mission1") return "clear the area";
    if (m == "Mission2") return "reach the car, 30 s, no weapon";
    if (m == "Mission3") return "hold position, kill all";
    if (m == "Mission4") return "kill all in 120 s";
    if (m == "Mission5") return "plant the bomb, get clear";
    return "kill every soldier";
}

std::string fixed(double v, int digits = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

float enemyDamage(const LevelPlan& p) {
    float sum = 0;
    for (const LevelEnemy& e : p.enemies) sum += e.damage;
    return sum;
}

// Median win time and median damage taken per level, on one plot, with the block bounds.
std::string svg(const std::vector<Row>& rows) {
    const double w = 900, h = 420, left = 60, right = 60, top = 30, bottom = 50;
    double maxTime = 10, maxDamage = 10;
    for (const Row& r : rows) {
        maxTime = std::max(maxTime, r.medianWin);
        maxDamage = std::max(maxDamage, r.medianDamage);
    }
    maxTime = std::ceil(maxTime / 10) * 10;
    maxDamage = std::ceil(maxDamage / 10) * 10;
    auto x = [&](int level) { return left + (w - left - right) * (level - 1) / 29.0; };
    auto yt = [&](double v) { return top + (h - top - bottom) * (1 - v / maxTime); };
    auto yd = [&](double v) { return top + (h - top - bottom) * (1 - v / maxDamage); };
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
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
    for (int i = 0; i <= 4; ++i) {
        double vt = maxTime * i / 4, vd = maxDamage * i / 4;
        s << "<text x=\"" << left - 6 << "\" y=\"" << yt(vt) + 4 << "\" text-anchor=\"end\" "
          << "fill=\"#1f5fbf\">" << vt << "</text>\n";
        s << "<text x=\"" << w - right + 6 << "\" y=\"" << yd(vd) + 4 << "\" fill=\"#c0392b\">"
          << vd << "</text>\n";
    }
    s << "<text x=\"" << left << "\" y=\"" << h - 28 << "\" fill=\"#1f5fbf\">median win time "
      << "(s, left)</text>\n<text x=\"" << w - right << "\" y=\"" << h - 28
      << "\" text-anchor=\"end\" fill=\"#c0392b\">median damage taken (right)</text>\n";
    auto line = [&](auto value, auto y, const char* colour) {
        std::string path;
        for (const Row& r : rows) {
            double v = value(r);
            if (v < 0) continue;
            path += (path.empty() ? "M" : " L") + fixed(x(r.level)) + "," + fixed(y(v));
            s << "<circle cx=\"" << x(r.level) << "\" cy=\"" << y(v) << "\" r=\"3\" fill=\""
              << colour << "\"/>\n";
        }
        s << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"2\"/>\n";
    };
    line([](const Row& r) { return r.medianWin; }, yt, "#1f5fbf");
    line([](const Row& r) { return r.medianDamage; }, yd, "#c0392b");
    s << "</svg>\n";
    return s.str();
}

std::string markdown(const std::vector<Row>& rows, int seeds, double idleLimit) {
    std::ostringstream s;
    s << "# The thirty levels and their difficulty\n\n"
      << "Written by `make levels-report` (tools/levels_report), which plays every level in the "
         "headless gameplay scene with two players: an idle one who never touches the screen "
         "(up to "
      << idleLimit
      << " s of game time, the same seeds), and the touch bot, which plays only through the "
         "controls the level "
         "shows: taps on Fire, the movement pad held and dragged, and swipes over the view to "
         "look round, as the window hands a touch screen's input to the game. A camper plays "
         "the same controls without ever leaving the spawn point, turning to shoot each soldier "
         "that comes into sight. Each level is played by the bots with "
      << seeds
      << " seeds (the seed sets the bot's reaction time, turning speed and aim, and the "
         "enemies' own chances). Win time and damage are medians over the won runs; damage is "
         "the hit points the bot lost.\n\n"
      << "![difficulty curve](levels.svg)\n\n";
    for (int block = 0; block < 3; ++block) {
        s << "## Block " << block + 1 << " (levels " << block * 10 + 1 << " to " << block * 10 + 10
          << ")\n\n"
          << "| Level | Title | Layout | Mission | Enemies | Enemy damage per volley | Idle lost "
             "(median time) | Bot wins | Bot median win | Bot median damage | Camper wins | "
             "Soldiers stuck |\n"
          << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
        for (const Row& r : rows) {
            if ((r.level - 1) / 10 != block) continue;
            s << "| " << r.level << " | " << r.plan->title << " | " << r.plan->layout << " | "
              << r.plan->mission << ": " << missionWords(r.plan->mission) << " | "
              << r.plan->enemies.size() << " | " << fixed(enemyDamage(*r.plan)) << " | "
              << r.idleLosses << "/" << r.seeds
              << (r.idleLosses ? ", median " + fixed(r.idleDeath) + " s" : std::string()) << " | "
              << r.wins << "/" << r.seeds << " | "
              << (r.medianWin >= 0 ? fixed(r.medianWin) + " s" : std::string("-")) << " | "
              << (r.medianWin >= 0 ? fixed(r.medianDamage) : std::string("-")) << " | "
              << r.campWins << "/" << r.seeds << " | "
              << fixed(r.walkingFrames ? 100.0 * double(r.stuckFrames) / double(r.walkingFrames)
                                       : 0.0,
                       2)
              << "%, longest " << fixed(r.longestStall) << " s |\n";
        }
        s << "\n";
    }
    s << "## By block\n\n| Block | Median win time | Median damage taken | Bot win rate | Idle "
         "player lost | Camper won | Soldiers stuck |\n|---|---|---|---|---|---|---|\n";
    for (int block = 0; block < 3; ++block) {
        std::vector<double> times, damage;
        int wins = 0, runs = 0, idleLost = 0, campWins = 0;
        long stuck = 0, walking = 0;
        for (const Row& r : rows) {
            if ((r.level - 1) / 10 != block) continue;
            if (r.medianWin >= 0) times.push_back(r.medianWin), damage.push_back(r.medianDamage);
            wins += r.wins;
            runs += r.seeds;
            idleLost += r.idleLosses;
            campWins += r.campWins;
            stuck += r.stuckFrames;
            walking += r.walkingFrames;
        }
        s << "| " << block + 1 << " | " << fixed(median(times)) << " s | " << fixed(median(damage))
          << " | " << wins << "/" << runs << " | " << idleLost << "/" << runs << " | " << campWins
          << "/" << runs << " | "
          << fixed(walking ? 100.0 * double(stuck) / double(walking) : 0.0, 2) << "% |\n";
    }
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 10;
    int only = 0;
    std::filesystem::path out = "docs";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--seeds")
            seeds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--out")
            out = argv[i + 1];
        else if (a == "--level")
            only = std::atoi(argv[i + 1]);
        else {
            std::cerr << "usage: levels_report [--seeds N] [--out DIR] [--level N]\n";
            return 2;
        }
    }
    const double idleLimit = 180;
    auto catalog = shippedLevels();
    std::vector<Row> rows;
    const int count = static_cast<int>(catalog->levels.size());
    if (only < 0 || only > count) {
        std::cerr << "no level " << only << "\n";
        return 2;
    }
    for (int n = 1; n <= count; ++n) {
        if (only && n != only) continue;
        Row r;
        r.level = n;
        r.plan = &catalog->levels[static_cast<std::size_t>(n - 1)];
        std::vector<double> deaths;
        for (int k = 1; k <= seeds; ++k) {
            auto o = level_trial::play(
                {n, level_trial::Player::Idle, static_cast<std::uint32_t>(k), idleLimit});
            if (o.lost) deaths.push_back(o.seconds);
        }
        r.idleLosses = static_cast<int>(deaths.size());
        r.idleLost = r.idleLosses == seeds;
        r.idleDeath = median(deaths);
        std::vector<double> times, damage;
        for (int k = 1; k <= seeds; ++k) {
            auto o = level_trial::play(
                {n, level_trial::Player::Touch, static_cast<std::uint32_t>(k), 150});
            if (o.won) times.push_back(o.seconds), damage.push_back(o.damageTaken);
            r.stuckFrames += o.stuckFrames;
            r.walkingFrames += o.walkingFrames;
            r.longestStall = std::max(r.longestStall, o.longestStall);
            if (only)
                std::cerr << "  seed " << k << ": "
                          << (o.won    ? "won"
                              : o.lost ? "lost"
                                       : "limit")
                          << " at " << fixed(o.seconds) << " s, damage " << fixed(o.damageTaken)
                          << ", soldiers stuck " << o.stuckFrames << " of " << o.walkingFrames
                          << " walking frames, longest " << fixed(o.longestStall) << " s\n";
        }
        for (int k = 1; k <= seeds; ++k) {
            auto o = level_trial::play(
                {n, level_trial::Player::Camp, static_cast<std::uint32_t>(k), 150});
            r.campWins += o.won;
        }
        r.seeds = seeds;
        r.wins = static_cast<int>(times.size());
        r.medianWin = median(times);
        r.medianDamage = damage.empty() ? 0 : median(damage);
        std::cerr << "level " << n << ": idle lost " << r.idleLosses << "/" << seeds << " median "
                  << fixed(r.idleDeath) << " s; bot " << r.wins << "/" << seeds << " median "
                  << fixed(r.medianWin) << " s damage " << fixed(r.medianDamage) << "; camper won "
                  << r.campWins << "/" << seeds << "\n";
        rows.push_back(r);
    }
    if (only) return 0;
    std::filesystem::create_directories(out);
    std::ofstream(out / "levels.md") << markdown(rows, seeds, idleLimit);
    std::ofstream(out / "levels.svg") << svg(rows);
    std::cerr << "wrote " << (out / "levels.md").string() << " and "
              << (out / "levels.svg").string() << "\n";
    return 0;
}
