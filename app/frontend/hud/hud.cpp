/*
 * Paints the play screen's read-outs straight into an ImGui draw list from one collected scene,
 * keeping no state between frames. The status strip, the tally and the mission line are separate
 * sections, and each is left out when the scene has nothing for it. Places come from reference
 * rectangles mapped to the window, while paddings and text sizes are multiplied by the mapping's
 * scale. Later calls paint over earlier ones, so each panel goes down before its contents. The
 * mission section comes last because it returns early.
 */
#include "frontend/hud/hud.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace frontend {

namespace {

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

const glm::vec4 kPanel{0.04f, 0.05f, 0.07f, 0.62f};
const glm::vec4 kLabel{0.75f, 0.8f, 0.85f, 1};
const glm::vec4 kValue{1, 1, 1, 1};

// Window y grows downwards, so negative offsets are up: the cap sits above the body and the lever
// slopes down to the right. Everything is a share of `r`, except that the line is at least one
// pixel thick.
void grenadeIcon(ImDrawList& list, glm::vec2 c, float r) {
    list.AddCircleFilled(im(c + glm::vec2(0, r * 0.15f)), r * 0.75f,
                         toU32({0.35f, 0.45f, 0.18f, 1}));
    list.AddRectFilled(im(c + glm::vec2(-r * 0.25f, -r * 0.85f)),
                       im(c + glm::vec2(r * 0.25f, -r * 0.45f)), toU32({0.7f, 0.7f, 0.7f, 1}));
    list.AddLine(im(c + glm::vec2(r * 0.25f, -r * 0.7f)), im(c + glm::vec2(r * 0.7f, -r * 0.1f)),
                 toU32({0.7f, 0.7f, 0.7f, 1}), std::max(1.0f, r * 0.15f));
}

// Two crossed bars on a rounded square. With `r` at 10 each bar is 10 long and 3.4 thick.
void healthPackIcon(ImDrawList& list, glm::vec2 c, float r) {
    list.AddRectFilled(im(c - glm::vec2(r * 0.8f)), im(c + glm::vec2(r * 0.8f)),
                       toU32({0.95f, 0.95f, 0.95f, 1}), r * 0.2f);
    const ImU32 red = toU32({0.85f, 0.1f, 0.1f, 1});
    list.AddRectFilled(im(c + glm::vec2(-r * 0.5f, -r * 0.17f)),
                       im(c + glm::vec2(r * 0.5f, r * 0.17f)), red);
    list.AddRectFilled(im(c + glm::vec2(-r * 0.17f, -r * 0.5f)),
                       im(c + glm::vec2(r * 0.17f, r * 0.5f)), red);
}

void coinIcon(ImDrawList& list, glm::vec2 c, float r) {
    list.AddCircleFilled(im(c), r * 0.8f, toU32({1.0f, 0.78f, 0.15f, 1}));
    // Zero segments lets ImGui choose how many the circle needs for its size.
    list.AddCircle(im(c), r * 0.55f, toU32({0.7f, 0.5f, 0.05f, 1}), 0, std::max(1.0f, r * 0.12f));
}

}  // namespace

void Hud::paint(const FirstPersonScene& scene, const ScreenMapping& mapping, ImDrawList& list,
                const FontSet& fonts) {
    const float s = mapping.scale();
    if (scene.player) {
        const auto& p = *scene.player;
        const WindowBox strip = mapping.box(statusRect(), kStatusAnchor);
        list.AddRectFilled(im(strip.min), im(strip.max), toU32(kPanel), 6 * s);
        // Two equal rows: a strip 66 high gives 33 each.
        const float rowH = (strip.max.y - strip.min.y) / 2;
        const float pad = 8 * s;
        const float text = 17 * s;

        // First row: HEALTH, a bar with the hit points on it, then the gun and its rounds.
        glm::vec2 at{strip.min.x + pad, strip.min.y};
        const WindowBox label{at, {at.x + 70 * s, at.y + rowH}};
        fonts.drawBlock(list, "HEALTH", text, label, toU32(kLabel), FontSet::Align::Left);
        // At least 1, so a maximum of zero cannot cause a division by zero below.
        const float full = std::max(p.maxHitPoints, 1.0f);
        // Clamped so the fill stays inside the bar: 120 of 100 hit points fills it fully, though
        // the text still reads 120.
        const float share = std::clamp(p.hitPoints / full, 0.0f, 1.0f);
        const glm::vec2 barMin{label.max.x + 4 * s, at.y + rowH * 0.22f};
        const glm::vec2 barMax{barMin.x + 180 * s, at.y + rowH * 0.78f};
        list.AddRectFilled(im(barMin), im(barMax), toU32({0, 0, 0, 0.7f}), 3 * s);
        // The colour is fully `kHurt` up to a share of 0.2 and fully `kHealthy` from 0.8; a share
        // of 0.5 gives (0.5 - 0.2) / 0.6 = 0.5, an even mix.
        const glm::vec4 fill =
            glm::mix(kHurt, kHealthy, std::clamp((share - 0.2f) / 0.6f, 0.0f, 1.0f));
        list.AddRectFilled(im(barMin), ImVec2(barMin.x + (barMax.x - barMin.x) * share, barMax.y),
                           toU32(fill), 3 * s);
        list.AddRect(im(barMin), im(barMax), toU32({1, 1, 1, 0.6f}), 3 * s);
        // Rounded up, so 0.3 hit points shows as 1 and not as 0; negative values show as 0.
        const std::string points = std::to_string(int(std::ceil(std::max(p.hitPoints, 0.0f)))) +
                                   " / " + std::to_string(int(std::ceil(full)));
        fonts.drawBlock(list, points, 15 * s, {barMin, barMax}, toU32(kValue));

        const WindowBox gunBox{{barMax.x + 12 * s, at.y}, {strip.max.x - pad, at.y + rowH}};
        std::string gun = p.gun.empty() ? "No weapon" : p.gun;
        // Reloading replaces the round count. Negative `rounds` means no count is shown, and
        // negative `spareRounds` drops the second number: 7 with -1 gives "7 rounds", 7 with 21
        // gives "7 / 21 rounds".
        if (p.reloading)
            gun += "   reloading...";
        else if (!p.gun.empty() && p.rounds >= 0 && p.spareRounds < 0)
            gun += "   " + std::to_string(p.rounds) + " rounds";
        else if (!p.gun.empty() && p.rounds >= 0)
            gun += "   " + std::to_string(p.rounds) + " / " + std::to_string(p.spareRounds) +
                   " rounds";
        fonts.drawBlock(list, gun, text, gunBox, toU32(kValue), FontSet::Align::Left);

        // Second row: grenades, health packs and coins, each an icon and its count.
        const float y = strip.min.y + rowH * 1.5f;
        // In a row 33 high the radius is about 11.9, so an icon nearly 24 high fits with room to
        // spare.
        const float r = rowH * 0.36f;
        // `x` is the centre of the next icon, not its left edge, hence the added radius.
        float x = strip.min.x + pad + r;
        auto count = [&](void (*icon)(ImDrawList&, glm::vec2, float), const std::string& name,
                         const std::string& value) {
            icon(list, {x, y}, r);
            const std::string line = name + " " + value;
            // The text is measured so that the next entry can follow it, however many digits the
            // count has.
            const float w = fonts.width(line, text) + 4 * s;
            fonts.drawBlock(list, line, text,
                            {{x + r + 6 * s, y - rowH / 2}, {x + r + 6 * s + w, y + rowH / 2}},
                            toU32(kValue), FontSet::Align::Left);
            // The text box ends at `x + r + 6 * s + w` and the next icon begins at `x + r + w + 26
            // * s`, which leaves a gap of 20 scaled units.
            x += r * 2 + w + 26 * s;
        };
        count(grenadeIcon, "Grenades", std::to_string(p.grenades));
        // A negative count leaves the entry out, and the coins move left into its place.
        if (p.healthPacks >= 0)
            count(healthPackIcon, "Health packs", std::to_string(p.healthPacks));
        count(coinIcon, "Coins", std::to_string(p.coins));
    }

    if (scene.tally) {
        const auto& t = *scene.tally;
        const WindowBox panel = mapping.box(tallyRect(), kTallyAnchor);
        list.AddRectFilled(im(panel.min), im(panel.max), toU32(kPanel), 6 * s);
        const std::pair<const char*, int> rows[] = {{"Troopers killed", t.kills},
                                                    {"Score", t.score},
                                                    {"Shots that hit", t.shotsThatHit},
                                                    {"Grenades thrown", t.grenadesThrown}};
        const float pad = 8 * s, text = 16 * s;
        // The height is shared by the rows in the table, so a new row makes them all lower. A
        // panel 120 high with padding 8 gives (120 - 16) / 4 = 26 each.
        const float rowH = (panel.max.y - panel.min.y - 2 * pad) / float(std::size(rows));
        float y = panel.min.y + pad;
        for (const auto& [name, value] : rows) {
            const WindowBox row{{panel.min.x + pad, y}, {panel.max.x - pad, y + rowH}};
            fonts.drawBlock(list, name, text, row, toU32(kLabel), FontSet::Align::Left);
            const std::string shown = std::to_string(value);
            // Numbers are lined up on the right by measuring them and starting the box that far
            // from the row's end.
            const float w = fonts.width(shown, text) + 2 * s;
            fonts.drawBlock(list, shown, text, {{row.max.x - w, row.min.y}, row.max}, toU32(kValue),
                            FontSet::Align::Left);
            y += rowH;
        }
    }

    const auto& m = scene.mission;
    // Without an objective, an enemy count or a countdown not even the panel is drawn.
    if (m.objective.empty() && m.enemiesLeft < 0 && m.countdown.empty()) return;
    // The objective on its own line, the counters under it, so that neither is cut short.
    std::string counters;
    // The bar goes only between parts, so a lone counter has none.
    auto add = [&](const std::string& part) {
        counters += (counters.empty() ? "" : "   |   ") + part;
    };
    if (m.enemiesLeft >= 0)
        add("Enemies left " + std::to_string(m.enemiesLeft) + "/" + std::to_string(m.enemiesTotal));
    if (!m.countdown.empty()) add("Time " + m.countdown);
    std::string line = m.objective;
    // With no objective the counters take the first line, without an empty one above them.
    if (!counters.empty()) line += (line.empty() ? "" : "\n") + counters;
    const WindowBox box = mapping.box(missionRect(), kMissionAnchor);
    list.AddRectFilled(im(box.min), im(box.max), toU32(kPanel), 6 * s);
    // The text turns from white to amber while there is a countdown.
    fonts.drawBlock(list, line, 16 * s,
                    {box.min + glm::vec2(6 * s, 0), box.max - glm::vec2(6 * s, 0)},
                    toU32(m.countdown.empty() ? kValue : glm::vec4(1, 0.85f, 0.3f, 1)));
}

}  // namespace frontend
