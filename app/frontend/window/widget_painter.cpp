/*
 * Turns the world's active objects into ImGui draw-list shapes, taking positions from the screen
 * mapping and pressed or focused state from the input bridge. paintWidgets settles the order of
 * the objects, paintObject the order of the layers within one object, and a method per widget kind
 * maps the rectangle to window pixels and draws it. Lengths such as padding and rounding are in
 * reference pixels and are multiplied by the mapping's scale. The painter keeps a reference to its
 * PaintContext, not a copy, so the context must outlive it.
 */
#include "frontend/window/widget_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frontend/art/art_catalog.h"
#include "frontend/window/utf8.h"
#include "platform/engine/game_object.h"

namespace frontend {

namespace {

const glm::vec4 kFocusColor{0.25f, 0.55f, 1.0f, 1.0f};
const glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
// How opaque a button's face is over the first-person view.
constexpr float kPaneAlpha = 0.45f;

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

float luminance(const glm::vec4& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Dark text on light colours, light text on dark ones.
glm::vec4 contrastOn(const glm::vec4& c) {
    return luminance(c) > 0.55f ? glm::vec4(0.08f, 0.08f, 0.1f, 1.0f) : glm::vec4(1.0f);
}

// The look of a control that takes no input: 60% of the way to grey, then 60% of the opacity.
// Opaque white becomes 0.7 grey at alpha 0.6.
glm::vec4 dimmed(glm::vec4 c) {
    c = glm::mix(c, kGrey, 0.6f);
    c.a *= 0.6f;
    return c;
}

// Looks below `o` and not at `o` itself. paintButton uses it to leave out a label whose words a
// child text already shows.
bool hasChildText(const engine::GameObject& o) {
    for (const engine::GameObject* child : o.children())
        if (child->getComponentInChildren<engine::Text>()) return true;
    return false;
}

// The first enabled component of the type, or nullptr. A disabled one does not hide an enabled one
// that comes after it.
template <class T>
const T* enabledComponent(const engine::GameObject& o) {
    for (T* c : o.getComponents<T>())
        if (c->enabled()) return c;
    return nullptr;
}

// In a tree that survives scene loads, as the banner's does.
bool keptAcrossLoads(const engine::GameObject* o) {
    while (o->parent()) o = o->parent();
    return o->survivesSceneLoad();
}

}  // namespace

FieldDisplay displayedText(const engine::InputField& field) {
    // Emptiness is tested before the password flag, so an empty password field shows its
    // placeholder in plain words.
    if (field.text.empty()) return {field.placeholder, true};
    // One star per character rather than per byte; otherwise an accented letter would show as two.
    if (field.password) return {std::string(codepointCount(field.text), '*'), false};
    return {field.text, false};
}

void WidgetPainter::paintWidgets(engine::World& world, ImDrawList& list) const {
    // Collected in the first pass and painted in a second, which keeps the world's order within
    // both groups.
    std::vector<engine::GameObject*> kept;
    for (engine::GameObject* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        if (keptAcrossLoads(o))
            kept.push_back(o);
        else
            paintObject(*o, list);
    }
    for (engine::GameObject* o : kept) paintObject(*o, list);
}

void WidgetPainter::paintObject(const engine::GameObject& o, ImDrawList& list) const {
    // A background image first, then what takes input, then the text on top.
    const auto* image = enabledComponent<engine::Image>(o);
    // Image and button are both looked up before either is painted, because each is drawn
    // differently when the other is there.
    const auto* button = enabledComponent<engine::Button>(o);
    if (image) paintImage(*image, button != nullptr, list);
    if (button) paintButton(*button, image != nullptr, list);
    if (const auto* toggle = enabledComponent<engine::Toggle>(o)) paintToggle(*toggle, list);
    if (const auto* field = enabledComponent<engine::InputField>(o)) paintField(*field, list);
    if (const auto* text = enabledComponent<engine::Text>(o)) paintText(*text, list);
}

// Tries the ways to show an image in turn: a model, a plain colour, a colour for an unknown
// picture, and last the catalogue's picture. The first that applies ends the method, so an image
// gets a single Fill, Picture or MissingPicture entry in the log.
void WidgetPainter::paintImage(const engine::Image& image, bool underButton,
                               ImDrawList& list) const {
    WindowBox box = ctx_.mapping.box(image);
    const float rounding = 6 * ctx_.mapping.scale();
    if (ctx_.model && ctx_.model(image, box, list)) {
        note(Painted::Kind::Picture, image, image.picture);  // the model in its picture's place
        return;
    }
    if (image.picture.empty()) {
        list.AddRectFilled(im(box.min), im(box.max), toU32(image.color));
        note(Painted::Kind::Fill, image, "", image.color == glm::vec4(1.0f));
        return;
    }
    // A picture's id is never shown as words: what the catalogue lacks is only its colour,
    // and listed so that the tests catch it.
    const art::Entry* entry = art::find(image.picture);
    if (!entry) {
        list.AddRectFilled(im(box.min), im(box.max), toU32(image.color), rounding);
        note(Painted::Kind::MissingPicture, image, image.picture);
        return;
    }
    // The pane goes under the picture, so it must be added first: a draw list paints in the order
    // shapes are added. An image that shares its object with a button gets no pane.
    if (entry->backing == art::Backing::Pane && !underButton)
        list.AddRectFilled(im(box.min), im(box.max), toU32(image.color), rounding);
    // Keeps the drawing inside the image's box, and inside the clip already in force. The pop
    // below has to match, or later widgets would be cut to this box.
    list.PushClipRect(im(box.min), im(box.max), true);
    entry->draw({list, ctx_.fonts, box, image.color, ctx_.time});
    list.PopClipRect();
    note(Painted::Kind::Picture, image, image.picture);
    if (!entry->caption.empty()) note(Painted::Kind::Text, image, std::string(entry->caption));
}

void WidgetPainter::paintButton(const engine::Button& button, bool hasBackground,
                                ImDrawList& list) const {
    const float s = ctx_.mapping.scale();
    WindowBox box = ctx_.mapping.box(button);
    const float rounding = 6 * s;
    // Both states need an interactable button, so a disabled one shows no reaction to the pointer.
    const bool pressed = button.interactable && ctx_.input.isPressed(button.gameObject());
    const bool hovered = button.interactable && ctx_.hovered == &button.gameObject();

    // The state is worked into the colour in order of priority: disabled, then pressed (a quarter
    // darker), then hovered (a fifth of the way to white). A button that is both pressed and
    // hovered looks pressed.
    glm::vec4 fill = button.color;
    if (!button.interactable)
        fill = dimmed(fill);
    else if (pressed)
        fill = glm::vec4(glm::vec3(fill) * 0.75f, fill.a);
    else if (hovered)
        fill = glm::mix(fill, glm::vec4(1.0f), 0.2f);

    if (hasBackground) {
        // The image is the button's face: only its state goes on top.
        glm::vec4 veil{0, 0, 0, 0};
        if (!button.interactable)
            veil = {0.3f, 0.3f, 0.3f, 0.55f};
        else if (pressed)
            veil = {0, 0, 0, 0.25f};
        else if (hovered)
            veil = {1, 1, 1, 0.15f};
        // A button at rest has a veil of alpha 0, and nothing is added over its image.
        if (veil.a > 0) list.AddRectFilled(im(box.min), im(box.max), toU32(veil));
    } else if (ctx_.overView) {
        // Over the first-person view a control is a dark glass pane edged in its colour, so the
        // level shows through it.
        glm::vec4 pane{glm::mix(glm::vec3(fill), glm::vec3(0.08f, 0.09f, 0.11f), 0.7f),
                       kPaneAlpha * fill.a};
        list.AddRectFilled(im(box.min), im(box.max), toU32(pane), rounding);
        glm::vec4 edge{glm::vec3(fill), 0.8f * fill.a};
        // The lower limit keeps the edge visible in a small window: at scale 0.5 it would be 1
        // pixel wide, and is drawn at 1.5.
        list.AddRect(im(box.min), im(box.max), toU32(edge), rounding, 0, std::max(1.5f, 2 * s));
        fill = pane;
    } else {
        list.AddRectFilled(im(box.min), im(box.max), toU32(fill), rounding);
        glm::vec4 edge = glm::vec4(glm::vec3(fill) * 0.6f, fill.a);
        list.AddRect(im(box.min), im(box.max), toU32(edge), rounding, 0, std::max(1.0f, s));
    }

    // The face is already drawn here; just the label is left out. A child's text is painted when
    // paintWidgets reaches that child.
    if (button.label.empty() || hasChildText(button.gameObject())) return;
    note(Painted::Kind::Text, button, button.label);
    glm::vec4 ink = ctx_.overView ? glm::vec4(1.0f) : contrastOn(fill);
    if (!button.interactable) ink.a = 0.6f;
    // Half the button's height, but no more than 24 reference pixels. At scale 2 a button 60
    // pixels high gets letters of 30, and one 120 high gets 48 instead of 60.
    float size = std::min((box.max.y - box.min.y) * 0.5f, 24 * s);
    ctx_.fonts.drawBlock(list, button.label, size, box, toU32(ink));
}

void WidgetPainter::paintToggle(const engine::Toggle& toggle, ImDrawList& list) const {
    const float s = ctx_.mapping.scale();
    WindowBox box = ctx_.mapping.box(toggle);
    glm::vec4 ink = toggle.interactable ? toggle.color : dimmed(toggle.color);
    const float height = box.max.y - box.min.y;
    // The tick box is a square of 0.7 times the shorter side. In a toggle 200 by 40 it is 28 wide,
    // with a margin of (40 - 28) / 2 = 6 at the left, above and below.
    const float side = std::min(height, box.max.x - box.min.x) * 0.7f;
    glm::vec2 boxMin{box.min.x + (height - side) / 2, (box.min.y + box.max.y - side) / 2};
    glm::vec2 boxMax = boxMin + glm::vec2(side);
    list.AddRectFilled(im(boxMin), im(boxMax), toU32({0.12f, 0.12f, 0.14f, ink.a}), 3 * s);
    list.AddRect(im(boxMin), im(boxMax), toU32(ink), 3 * s, 0, std::max(1.0f, 2 * s));
    if (toggle.isOn) {
        // A tick across the box.
        ImVec2 tick[] = {ImVec2(boxMin.x + side * 0.2f, boxMin.y + side * 0.5f),
                         ImVec2(boxMin.x + side * 0.42f, boxMin.y + side * 0.75f),
                         ImVec2(boxMin.x + side * 0.8f, boxMin.y + side * 0.25f)};
        list.AddPolyline(tick, 3, toU32(ink), 0, std::max(2.0f, side * 0.14f));
    }
    if (toggle.label.empty()) return;
    note(Painted::Kind::Text, toggle, toggle.label);
    // The label has what is left of the toggle's rectangle, from 8 reference pixels beyond the
    // tick box.
    WindowBox labelBox{{boxMax.x + 8 * s, box.min.y}, box.max};
    ctx_.fonts.drawBlock(list, toggle.label, std::min(height * 0.5f, 22 * s), labelBox, toU32(ink),
                         FontSet::Align::Left);
}

// Draws face, border, text and caret in that order. The focused field differs by its border colour
// and width, the scrolling of long text and the blinking caret.
void WidgetPainter::paintField(const engine::InputField& field, ImDrawList& list) const {
    const float s = ctx_.mapping.scale();
    WindowBox box = ctx_.mapping.box(field);
    const bool focused = ctx_.input.focusedField() == &field;
    const float rounding = 4 * s;
    list.AddRectFilled(im(box.min), im(box.max), toU32(field.color), rounding);
    list.AddRect(im(box.min), im(box.max), toU32(focused ? kFocusColor : glm::vec4(0.45f)),
                 rounding, 0, focused ? std::max(2.0f, 2 * s) : std::max(1.0f, s));

    FieldDisplay shown = displayedText(field);
    if (!shown.text.empty()) note(Painted::Kind::Text, field, shown.text);
    glm::vec4 ink = contrastOn(field.color);
    if (shown.placeholder || field.readOnly) ink.a = 0.5f;
    const float pad = 8 * s;
    const float size = std::min((box.max.y - box.min.y) * 0.55f, 24 * s);
    const float textWidth = ctx_.fonts.width(shown.text, size);
    WindowBox inner{box.min + glm::vec2(pad, 0), box.max - glm::vec2(pad, 0)};
    // Long text scrolls so that its end, where typing happens, stays in view.
    float x = inner.min.x;
    // With an inner box from 100 to 300, text 260 wide starts at 300 - 260 = 40, and the clip
    // below cuts off its beginning. Text 120 wide would start at 180, so the minimum keeps it at
    // 100. An unfocused field shows the beginning of its text.
    if (focused && !shown.placeholder) x = std::min(x, inner.max.x - textWidth);
    list.PushClipRect(im(inner.min), im(inner.max), true);
    WindowBox textBox{{x, inner.min.y}, {x + textWidth + 1, inner.max.y}};
    ctx_.fonts.drawBlock(list, shown.text, size, textBox, toU32(ink), FontSet::Align::Left);
    // Shown for the first half of each second of the context's time.
    if (focused && std::fmod(ctx_.time, 1.0) < 0.5) {
        // A placeholder is not typed text, so the caret stands at the start of the field rather
        // than after it.
        float caretX = shown.placeholder ? inner.min.x : x + textWidth + 1;
        float mid = (box.min.y + box.max.y) / 2;
        list.AddLine(ImVec2(caretX, mid - size * 0.55f), ImVec2(caretX, mid + size * 0.55f),
                     toU32(contrastOn(field.color)), std::max(1.0f, 1.5f * s));
    }
    list.PopClipRect();
}

void WidgetPainter::paintText(const engine::Text& text, ImDrawList& list) const {
    if (text.text.empty()) return;
    const WindowBox box = ctx_.mapping.box(text);
    // Shut flat (a banner's first frame): nothing of it is on screen.
    if (box.max.y - box.min.y < 1 || box.max.x - box.min.x < 1) return;
    // Noted after the checks above, so the log does not list a text that is empty or too flat to
    // see.
    note(Painted::Kind::Text, text, text.text);
    const float pixels = text.fontSize * ctx_.mapping.scale();
    const glm::vec3 scale = text.transform().lossyScale();
    if (scale.x >= 1 && scale.y >= 1) {
        ctx_.fonts.drawBlock(list, text.text, pixels, box, toU32(text.color));
        return;
    }
    // Squashed by its object's scale (a banner rolling open or shut): the letters keep their
    // size and the box cuts them, rather than shrinking them into a line of specks.
    const glm::vec2 centre = (box.min + box.max) / 2.0f;
    // The box the text would have without the squashing, about the same centre. A text 100 high
    // whose box is down to 25 is laid out in the full 100, and the clip shows the middle 25. Where
    // an axis is stretched beyond 1, the larger size holds.
    const glm::vec2 whole = glm::max(
        box.max - box.min, text.size * ctx_.mapping.scale() *
                               glm::vec2(std::max(scale.x, 1.0f), std::max(scale.y, 1.0f)));
    list.PushClipRect(im(box.min), im(box.max), true);
    ctx_.fonts.drawBlock(list, text.text, pixels, {centre - whole / 2.0f, centre + whole / 2.0f},
                         toU32(text.color));
    list.PopClipRect();
}

void WidgetPainter::note(Painted::Kind kind, const engine::Component& from, std::string what,
                         bool untinted) const {
    // Without a log this does nothing. An entry holds a bare pointer to the object, so the log
    // must be read while the object still exists.
    if (ctx_.log) ctx_.log->push_back({kind, &from.gameObject(), std::move(what), untinted});
}

void WidgetPainter::paintActivityIndicator(const engine::PlatformState& platform,
                                           ImDrawList& list) const {
    using Style = engine::ActivityIndicatorStyle;
    if (!platform.activityRunning || platform.activityStyle == Style::None) return;
    const bool large =
        platform.activityStyle == Style::WhiteLarge || platform.activityStyle == Style::Large;
    const glm::vec4 color = platform.activityStyle == Style::Gray ? kGrey : glm::vec4(1.0f);
    const float s = ctx_.mapping.scale();
    const float radius = (large ? 36.0f : 18.0f) * s;
    // Half the size of the window's own screen, not of the reference screen, so the spinner is
    // centred in windows of other proportions too.
    glm::vec2 centre = ctx_.mapping.toWindow(ctx_.mapping.fit().size / 2.0f);
    list.AddCircleFilled(im(centre), radius * 1.6f, toU32({0, 0, 0, 0.45f}), 32);
    // Twelve spokes, the brightest one turning once a second.
    constexpr int kSpokes = 12;
    // Runs from 0 to 11 in each second; at 0.5 seconds it is 6.
    const int lead = int(std::fmod(ctx_.time, 1.0) * kSpokes);
    for (int i = 0; i < kSpokes; ++i) {
        float angle = 2 * std::numbers::pi_v<float> * float(i) / kSpokes;
        // Spoke 0 points up, as window y grows downwards, and the following ones go clockwise.
        glm::vec2 dir{std::sin(angle), -std::cos(angle)};
        glm::vec4 c = color;
        // Opacity rises from 0.25 at spoke `lead` to 1 at the spoke just before it. With `lead` at
        // 6, spoke 6 gives 0 / 11 and spoke 5 gives 11 / 11. Adding kSpokes keeps the remainder
        // from going negative when i is below `lead`.
        c.a = 0.25f + 0.75f * float((i - lead + kSpokes) % kSpokes) / (kSpokes - 1);
        list.AddLine(im(centre + dir * radius * 0.45f), im(centre + dir * radius), toU32(c),
                     std::max(2.0f, radius * 0.16f));
    }
}

}  // namespace frontend
