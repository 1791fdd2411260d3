/*
 * Draws the first-person view with OpenGL, rebuilding its geometry on the CPU each frame. A frame
 * goes from the scene through the view feedback into several mesh builders, which are uploaded to
 * streamed buffers and drawn with one shader program in three modes. The passes depend on their
 * order: solid things, decals, sky, fading bodies, glow, and last the held gun over a cleared
 * depth buffer. Uniforms and GL state carry over from pass to pass, so each pass relies on what
 * the one before it left or restored. Separate models can also be drawn with the same program into
 * a rectangle of their own.
 */
#include "frontend/render/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "frontend/render/models.h"
#include "frontend/render/procedural_textures.h"
#include "frontend/render/view_feedback.h"
#include "kits/grenade.h"

namespace frontend {

namespace {

using Kind = engine::MarkerInfo::Kind;

// The attribute locations here must match the numbers used in Mesh::upload. The alpha of a vertex
// colour has two meanings: in mode 0 it is light the surface gives off by itself, in mode 1 the
// strength of the glow. Setting z to w in mode 2 puts the sky at depth 1, which passes the
// less-or-equal test only where the depth is still as cleared.
const char* kVertexShader = GAME_GLSL_PROLOGUE R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aLayer;
layout(location = 4) in vec4 aColor;
uniform mat4 uViewProjection;
uniform int uMode;
out vec3 vPosition;
out vec3 vNormal;
out vec3 vUv;
out vec4 vColor;
void main() {
    vPosition = aPosition;
    vNormal = aNormal;
    vUv = vec3(aUv, aLayer);
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    // The sky lies behind everything: drawn last, it fills only what nothing else covered.
    if (uMode == 2) gl_Position.z = gl_Position.w;
}
)";

// Mode 0: textured and lit. Mode 1: a glow that fades upwards (uv.y), blended on top. Mode 2:
// the sky, its vertex colour as it is.
const char* kFragmentShader = GAME_GLSL_PROLOGUE R"(
in vec3 vPosition;
in vec3 vNormal;
in vec3 vUv;
in vec4 vColor;
uniform sampler2DArray uTextures;
uniform int uMode;
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uSkyLight;
uniform vec3 uHazeColor;
uniform float uHazeDensity;
uniform bool uFog;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uAlpha;
out vec4 fragColor;
float fogAmount() {
    if (!uFog) return 0.0;
    float d = length(vPosition - uEye);
    return clamp((d - uFogStart) / max(uFogEnd - uFogStart, 0.001), 0.0, 1.0);
}
float hazeAmount() {
    if (uHazeDensity <= 0.0) return 0.0;
    return 1.0 - exp(-uHazeDensity * length(vPosition - uEye));
}
void main() {
    if (uMode == 2) {
        fragColor = vec4(vColor.rgb, 1.0);
        return;
    }
    if (uMode == 1) {
        float fade = pow(clamp(1.0 - vUv.y, 0.0, 1.0), 1.6);
        float seen = (1.0 - fogAmount()) * (1.0 - hazeAmount());
        fragColor = vec4(vColor.rgb, vColor.a * fade * seen);
        return;
    }
    vec3 albedo = texture(uTextures, vUv).rgb * vColor.rgb;
    vec3 n = normalize(vNormal);
    float sun = max(dot(n, -uSunDirection), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 light = uAmbient + uSkyLight * sky + uSunColor * sun;
    vec3 color = mix(albedo * light + albedo * vColor.a, uHazeColor, hazeAmount());
    fragColor = vec4(mix(color, uFogColor, fogAmount()), uAlpha);
}
)";

// Eases from 0 to 1 and holds outside that range; 0.25 gives 0.0625 * 2.5 = 0.156.
float smoothstepUnit(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// The deadly zones' glow rises this high above their floor.
constexpr float kGlowHeight = 2.2f;

// A quad that glows evenly (its texture's v stays 0, where the glow does not fade).
void flatGlow(MeshBuilder& mesh, const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v,
              const MeshBuilder::Look& look) {
    // Here u and v are half sides, so the quad is twice as long each way.
    const glm::vec3 corners[4] = {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
    mesh.quad(corners, glm::normalize(glm::cross(u, v)), look, {1, 0});
}

// Two sides at right angles to `n`.
std::pair<glm::vec3, glm::vec3> tangents(const glm::vec3& n) {
    // The helper axis must not be parallel to the normal, or the cross product would be zero and
    // could not be normalised. Near-vertical normals therefore use x instead of y.
    glm::vec3 a = std::abs(n.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 u = glm::normalize(glm::cross(n, a));
    return {u, glm::cross(n, u)};
}

}  // namespace

// Adds four vertices and two triangles. The corners must go round the edge in order, either way,
// since the winding is worked out here from the normal. The last two may coincide, which leaves
// one triangle.
void MeshBuilder::quad(const glm::vec3 corners[4], const glm::vec3& normal, const Look& look,
                       glm::vec2 uvScale) {
    // Taken before the vertices are added, so the indices below count from this quad's first
    // corner.
    GLuint base = GLuint(vertices.size());
    const glm::vec2 uv[4] = {{0, 0}, {uvScale.x, 0}, {uvScale.x, uvScale.y}, {0, uvScale.y}};
    // An explicit layer wins; a negative one falls back to the surface's own, which works because
    // the first layers follow the order of Surface.
    const float layer = float(look.layer >= 0 ? look.layer : int(look.surface));
    for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], normal, uv[i], layer, look.color});
    // The first three corners decide, so they must not lie on one line. If their turn goes against
    // the normal, the second index list reverses both triangles, and face culling then sees every
    // solid quad wound alike.
    const bool clockwise =
        glm::dot(glm::cross(corners[1] - corners[0], corners[2] - corners[0]), normal) < 0;
    for (GLuint i :
         clockwise ? std::array{0u, 2u, 1u, 0u, 3u, 2u} : std::array{0u, 1u, 2u, 0u, 2u, 3u})
        indices.push_back(base + i);
}

// The axes run from the centre to the middle of a face, so they are half sizes and may be turned
// freely. Opposite faces share the same corner pattern; quad sorts out the winding of each.
void MeshBuilder::box(const glm::vec3& c, const glm::vec3 axes[3], const Look& look) {
    // Each face: its normal axis, then the axes its texture's u and v run along (v upwards on
    // the sides).
    constexpr int kFaces[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 0, 1}};
    for (const auto& face : kFaces) {
        int a = face[0], u = face[1], v = face[2];
        for (float sign : {1.0f, -1.0f}) {
            glm::vec3 n = axes[a] * sign;
            glm::vec3 centre = c + n;
            glm::vec3 du = axes[u], dv = axes[v];
            const glm::vec3 corners[4] = {centre - du - dv, centre + du - dv, centre + du + dv,
                                          centre - du + dv};
            glm::vec2 scale{1, 1};
            // The doubled half sizes give the full side: half a side of 6 with a tile of 4 repeats
            // the texture 3 times. With a tile of 0 the face shows the image once.
            if (look.tile > 0)
                scale = glm::vec2(glm::length(du), glm::length(dv)) * 2.0f / look.tile;
            quad(corners, glm::normalize(n), look, scale);
        }
    }
}

void MeshBuilder::box(const engine::Bounds& b, const Look& look) {
    glm::vec3 half = (b.max - b.min) * 0.5f;
    const glm::vec3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
    box(b.center(), axes, look);
}

// Builds the sloping top, the upright end at the high side and two triangular sides. No underside
// is made.
void MeshBuilder::wedge(const engine::Slope& s, const Look& look) {
    // Here a is the horizontal axis the slope climbs along and c the other one: axis 0 gives 0 and
    // 2, any other value gives 2 and 0.
    const int a = s.axis == 0 ? 0 : 2, c = 2 - a;
    const engine::Bounds& b = s.box;
    // The foot is where the top meets the box's bottom, the head where it reaches the box's top; a
    // falling slope swaps the ends.
    const float foot = s.rising ? b.min[a] : b.max[a], head = s.rising ? b.max[a] : b.min[a];
    auto at = [&](float along, float across, float y) {
        glm::vec3 p{0.0f};
        p[a] = along;
        p[c] = across;
        p.y = y;
        return p;
    };
    const float lo = b.min.y, hi = b.max.y, c0 = b.min[c], c1 = b.max[c];
    auto scale = [&](float u, float v) {
        return look.tile > 0 ? glm::vec2(u, v) / look.tile : glm::vec2(1, 1);
    };
    const float run = std::abs(head - foot), width = c1 - c0;
    const glm::vec3 top[4] = {at(foot, c0, lo), at(foot, c1, lo), at(head, c1, hi),
                              at(head, c0, hi)};
    glm::vec3 up = glm::normalize(glm::cross(top[1] - top[0], top[3] - top[0]));
    // The cross product's sign changes with the axis and direction of the slope, while the top has
    // to face upwards.
    if (up.y < 0) up = -up;
    // The texture follows the slanted length, not the ground below: a run of 4 and a rise of 3
    // make 5 units.
    quad(top, up, look, scale(width, std::hypot(run, hi - lo)));
    glm::vec3 back{0.0f};
    back[a] = s.rising ? 1.0f : -1.0f;
    const glm::vec3 end[4] = {at(head, c0, lo), at(head, c1, lo), at(head, c1, hi),
                              at(head, c0, hi)};
    quad(end, back, look, scale(width, hi - lo));
    // The sides are triangles: a quad with its last two corners on one point.
    for (float side : {c0, c1}) {
        glm::vec3 out{0.0f};
        out[c] = side == c0 ? -1.0f : 1.0f;
        // The doubled point comes last because quad reads the winding from the first three
        // corners, which still form a real triangle. Its second triangle has no area and draws
        // nothing.
        const glm::vec3 tri[4] = {at(foot, side, lo), at(head, side, lo), at(head, side, hi),
                                  at(head, side, hi)};
        quad(tri, out, look, scale(run, hi - lo));
    }
}

// Makes the GL objects on the first call, so a mesh that is never uploaded owns none. Later calls
// only replace the data, and the new contents stand in full for the old.
void SceneRenderer::Mesh::upload(const MeshBuilder& b) {
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        using V = MeshBuilder::Vertex;
        // Records one float attribute in the vertex array, reading from the buffer bound at that
        // moment; the vertex buffer must therefore be bound before these calls.
        auto attribute = [](GLuint index, GLint size, std::size_t offset) {
            glEnableVertexAttribArray(index);
            // OpenGL takes the offset into the bound buffer in a pointer's place.
            const void* at =
                reinterpret_cast<const void*>(offset);  // NOLINT(performance-no-int-to-ptr)
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(V), at);
        };
        attribute(0, 3, offsetof(V, position));
        attribute(1, 3, offsetof(V, normal));
        attribute(2, 2, offsetof(V, uv));
        attribute(3, 1, offsetof(V, layer));
        attribute(4, 4, offsetof(V, color));
    }
    // The vertex array must be bound first: the element buffer binding belongs to it, and the
    // index upload below goes to whichever array is current.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(MeshBuilder::Vertex)),
                 b.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * sizeof(GLuint)),
                 b.indices.data(), GL_STREAM_DRAW);
    // An empty builder sets this to 0, which makes draw return without a call.
    count = GLsizei(b.indices.size());
}

void SceneRenderer::Mesh::draw() const {
    if (!count) return;
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

// Zeroing the names makes a second release do nothing and lets upload create the objects again.
void SceneRenderer::Mesh::release() {
    if (!vao) return;
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    glDeleteVertexArrays(1, &vao);
    vao = vbo = ebo = 0;
}

SceneRenderer::SceneRenderer() : feedback_(std::make_unique<ViewFeedback>()) {}

// Deletes GL objects, so the context they were made in has to be current here. Meshes that were
// never uploaded are skipped by release.
SceneRenderer::~SceneRenderer() {
    for (Mesh* m : {&opaqueMesh_, &decalMesh_, &glowMesh_, &gunMesh_, &gunGlowMesh_, &fadingMesh_,
                    &modelMesh_, &modelGlowMesh_, &skyMesh_})
        m->release();
    if (textures_) glDeleteTextures(1, &textures_);
}

// Needs a current GL context. If the shaders fail to build it returns false before any texture is
// made, with the reason left to the program's build in `error`.
bool SceneRenderer::init(std::string& error) {
    if (!program_.build(kVertexShader, kFragmentShader, error)) return false;
    glGenTextures(1, &textures_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    // Only reserves the storage for all layers; the loop fills them one at a time.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kTextureSize, kTextureSize, kTextureLayers, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int layer = 0; layer < kTextureLayers; ++layer) {
        // This order must agree with groundLayer and facadeLayer, which the looks use to pick a
        // layer. With six surfaces, layer 5 is the last of them and layer 6 is Ground(0).
        TextureImage image = layer < kSurfaceCount ? makeSurfaceTexture(Surface(layer))
                             : layer < kSurfaceCount + kGroundCount
                                 ? makeGroundTexture(Ground(layer - kSurfaceCount))
                                 : makeFacadeTexture(Facade(layer - kSurfaceCount - kGroundCount));
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, kTextureSize, kTextureSize, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, image.rgba.data());
    }
    // Has to follow the loop, since the smaller levels are computed from the full-size layers.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Large faces use texture coordinates above 1, so the image has to repeat in both directions.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

// Fills the builders for one frame without any GL call. It reads the feedback's poses and effects,
// so draw updates the feedback first.
void SceneRenderer::buildMeshes(const FirstPersonScene& scene, double time) {
    for (MeshBuilder* m : {&opaque_, &decals_, &glow_, &gun_, &gunGlow_}) m->clear();
    // Only the count goes back to 0. The builders in fading_ stay and are cleared one by one when
    // they are used again.
    fadingCount_ = 0;
    // Floors, walls and containers repeat their texture every few units, in the level's own
    // kinds and tints; a crate's face shows one crate side.
    const LevelLook& level = scene.look;
    // The fourth colour value is 0 throughout, so level surfaces give off no light of their own.
    // The third number is the texture's size in units, and 0 stretches one image over the face.
    auto lookOf = [&](Surface surface) -> MeshBuilder::Look {
        switch (surface) {
            case Surface::Floor:
                return {surface, {level.floorTint, 0}, 4, groundLayer(level.ground)};
            case Surface::Wall:
                return {surface, {level.wallTint, 0}, 4, facadeLayer(level.facade)};
            case Surface::Metal:
                return {surface, {level.metalTint, 0}, 3};
            default:
                return {surface, {1, 1, 1, 0}, 0};
        }
    };
    for (const auto& b : scene.boxes) opaque_.box(b.bounds, lookOf(b.surface));
    for (const auto& r : scene.ramps) opaque_.wedge(r.slope, lookOf(r.surface));

    // Deadly zones: hazard stripes over their floor and a red glow rising from their edges,
    // both pulsing.
    const float pulse = 0.75f + 0.25f * float(std::sin(time * 4.0));
    for (const auto& z : scene.deadlyZones) {
        // Lifted slightly so that the stripes do not fight with the floor in the depth test.
        float y = z.min.y + 0.02f;
        glm::vec3 lo{z.min.x, y, z.min.z}, hi{z.max.x, y, z.max.z};
        const glm::vec3 floor[4] = {lo, {hi.x, y, lo.z}, hi, {lo.x, y, hi.z}};
        MeshBuilder::Look stripes{Surface::Hazard, {1.0f, 0.75f, 0.7f, 0.25f * pulse}};
        // The stripes repeat every 2 units: a zone of 6 by 4 gets 3 by 2 repeats.
        decals_.quad(floor, {0, 1, 0}, stripes, glm::vec2(hi.x - lo.x, hi.z - lo.z) / 2.0f);
        MeshBuilder::Look glow{Surface::Plain, {1.0f, 0.08f, 0.04f, 0.7f * pulse}};
        float top = z.min.y + kGlowHeight;
        // The first corner is repeated at the end, so the loop can take each side as a pair of
        // neighbours.
        const glm::vec2 edge[5] = {
            {lo.x, lo.z}, {hi.x, lo.z}, {hi.x, hi.z}, {lo.x, hi.z}, {lo.x, lo.z}};
        for (int i = 0; i < 4; ++i) {
            glm::vec2 a = edge[i], b = edge[i + 1];
            // The two bottom corners come first and so get v = 0, where the glow is strongest. The
            // normal passed below is not the wall's own, which does no harm: the glow shader
            // ignores it and glow is drawn without culling.
            const glm::vec3 side[4] = {
                {a.x, z.min.y, a.y}, {b.x, z.min.y, b.y}, {b.x, top, b.y}, {a.x, top, a.y}};
            glow_.quad(side, {0, 1, 0}, glow);
        }
        // The floor inside glows too, faintly.
        MeshBuilder::Look inner{Surface::Plain, {1.0f, 0.1f, 0.05f, 0.28f * pulse}};
        const glm::vec3 base[4] = {{lo.x, y + 0.01f, lo.z},
                                   {hi.x, y + 0.01f, lo.z},
                                   {hi.x, y + 0.01f, hi.z},
                                   {lo.x, y + 0.01f, hi.z}};
        // A v scale of 0 keeps the glow even over the whole floor.
        glow_.quad(base, {0, 1, 0}, inner, {1, 0});
    }

    const ViewFeedback& fb = *feedback_;
    for (const auto& f : scene.figures) {
        switch (f.info.kind) {
            case Kind::Enemy: {
                const ViewFeedback::Soldier look = fb.soldier(f.body);
                if (look.opacity <= 0) break;  // faded away
                const SoldierKind kind = f.kit == 2 ? SoldierKind::Rifleman : SoldierKind::Trooper;
                // Full bodies share the opaque mesh. One that is partly faded needs a mesh of its
                // own, since opacity is a uniform that holds for a whole draw call.
                if (look.opacity >= 1) {
                    buildSoldier(opaque_, glow_, placementOf(f), kind, look.pose);
                    break;
                }
                // Grows the pool only when this frame fades more bodies than any frame before it.
                if (fading_.size() <= fadingCount_) fading_.emplace_back();
                // Bound by reference, so writing to opacity changes the pool's entry, which draw
                // reads later.
                auto& [mesh, opacity] = fading_[fadingCount_++];
                mesh.clear();
                opacity = look.opacity;
                buildSoldier(mesh, glow_, placementOf(f), kind, look.pose);
                break;
            }
            case Kind::Player:
                break;  // another player's body: not in this game
            case Kind::Grenade:
                buildGrenade(opaque_, f.position, float(time * 12.0));
                break;
            case Kind::Bomb:
                buildBomb(opaque_, f.bounds, pulse);
                break;
            case Kind::Pickup:
                opaque_.box(f.bounds, {Surface::Plain, {1.0f, 0.85f, 0.2f, 0.4f}});
                break;
            case Kind::Other:
                opaque_.box(f.bounds, {Surface::Plain, {0.7f, 0.45f, 0.85f, 0.1f}});
                break;
        }
    }
    for (const auto& p : scene.props) {
        const glm::vec3 c = p.bounds.center();
        if (p.kind == FirstPersonScene::Prop::Kind::Car) {
            // Side-on to the spawn, so it reads as a car from where the player starts.
            buildCar(opaque_, {{c.x, p.bounds.min.y, c.z}, {1, 0, 0}, 1.9f});
        } else {
            // The bomb's place: a glowing square on the ground.
            MeshBuilder::Look mark{Surface::Plain, {1.0f, 0.55f, 0.1f, 0.5f * pulse}};
            const float y = p.bounds.min.y + 0.03f;
            // Measured from the centre, 0.4 of the full size puts the strips at 80 percent of the
            // way to the edge: 4 units out for a place 10 wide.
            const glm::vec3 half = (p.bounds.max - p.bounds.min) * 0.4f;
            // Quarter turns give the four sides of the outline. Both directions use half.x, so the
            // mark is square whatever the depth of the place.
            for (int i = 0; i < 4; ++i) {
                const float a = float(i) * 1.5707963f;
                const glm::vec3 out{std::cos(a), 0, std::sin(a)};
                const glm::vec3 along{-out.z, 0, out.x};
                flatGlow(glow_, glm::vec3(c.x, y, c.z) + out * half.x, along * half.x, out * 0.08f,
                         mark);
            }
        }
    }
    for (const auto& b : scene.bodies) {
        // A loose body is drawn as a cube whose side is twice its radius.
        glm::vec3 half{b.radius, b.radius, b.radius};
        opaque_.box({b.position - half, b.position + half},
                    {Surface::Metal, {0.7f, 0.7f, 0.7f, 0}});
    }

    buildEffects(scene);
    buildGun();
}

// Uses the scene's camera without testing it; draw has already returned if there is none.
void SceneRenderer::buildEffects(const FirstPersonScene& scene) {
    const ViewFeedback& fb = *feedback_;
    const glm::vec3 eye = scene.camera->position;
    // Tracers: thin bright streaks turned to face the eye.
    for (const auto& t : fb.tracers()) {
        const float k = fb.left(t.born, ViewFeedback::kTracerTime);
        glm::vec3 along = t.to - t.from;
        const float length = glm::length(along);
        // A streak this short has no usable direction.
        if (length < 0.1f) continue;
        // At right angles to both the streak and the line to the eye, so the flat strip shows its
        // full width. Seen exactly end-on the product is zero and cannot be normalised, so the
        // streak is left out.
        glm::vec3 across = glm::cross(along, eye - t.from);
        if (glm::length(across) < 1e-5f) continue;
        across = glm::normalize(across) * 0.012f;
        // A soldier's shot streaks redder than the player's own.
        MeshBuilder::Look streak{Surface::Plain, t.enemy ? glm::vec4(1.0f, 0.5f, 0.25f, 1.4f * k)
                                                         : glm::vec4(1.0f, 0.85f, 0.4f, 1.4f * k)};
        flatGlow(glow_, (t.from + t.to) * 0.5f, along * 0.5f, across, streak);
    }
    // Marks where shots struck the level, fading out before they go.
    for (const auto& m : fb.impacts()) {
        // Stays at 1 until the remaining share falls below a quarter: 0.5 still gives 1, while 0.1
        // gives 0.4.
        const float k = std::min(1.0f, 4 * fb.left(m.born, ViewFeedback::kImpactTime));
        auto [u, v] = tangents(m.normal);
        const glm::vec3 c = m.point + m.normal * 0.01f;
        // A bullet's size: from up close a bigger mark would hide what the player aims at.
        constexpr float kHalf = 0.035f;
        const glm::vec3 corners[4] = {c - (u + v) * kHalf, c + (u - v) * kHalf, c + (u + v) * kHalf,
                                      c - (u - v) * kHalf};
        // Decals are drawn without blending, so a mark cannot turn transparent. It lightens from
        // near black to grey instead.
        const glm::vec3 tint = glm::mix(glm::vec3(0.6f), glm::vec3(0.06f), k);
        decals_.quad(corners, m.normal, {Surface::Plain, {tint, 0}});
    }
    // Grenade blasts: a flash that swells and dies, and a ring running out over the ground.
    for (const auto& b : fb.blasts()) {
        // Runs from 0 at the burst towards 1 as the time left runs out. At 0.25 the flash has
        // dropped to 0.56 of its strength and r has already reached 2.0.
        const float t = 1 - fb.left(b.born, ViewFeedback::kBlastTime);
        const float flash = (1 - t) * (1 - t);
        const float r = 0.6f + 2.8f * std::sqrt(t);
        MeshBuilder::Look fire{Surface::Plain, {1.0f, 0.7f, 0.25f, 1.8f * flash}};
        const glm::vec3 axes[3] = {{r, 0, 0}, {0, r, 0}, {0, 0, r}};
        // Three squares crossing at right angles, so the flash has some area from whichever side
        // it is seen.
        for (int i = 0; i < 3; ++i) flatGlow(glow_, b.centre, axes[i], axes[(i + 1) % 3], fire);
        MeshBuilder::Look ring{Surface::Plain, {1.0f, 0.55f, 0.15f, 1.2f * (1 - t)}};
        // The ring stops where the blast stops hurting.
        const float radius = 0.8f + (kits::Grenade::kRadius - 0.8f) * t, y = b.centre.y - 0.1f;
        constexpr int kSegments = 28;
        for (int i = 0; i < kSegments; ++i) {
            // Angles are taken at the middle of each segment, since flatGlow places its strip
            // around a centre.
            const float a = 6.2831853f * (float(i) + 0.5f) / kSegments;
            const glm::vec3 out{std::cos(a), 0, std::sin(a)};
            const glm::vec3 along{-out.z, 0, out.x};
            // Half of a segment's arc is radius * pi / 28. The extra 5 percent makes neighbours
            // overlap, which closes the gaps between the straight strips.
            flatGlow(glow_, glm::vec3(b.centre.x, y, b.centre.z) + out * radius,
                     along * (radius * 3.1416f / kSegments * 1.05f), out * 0.25f, ring);
        }
    }
}

// Without a gun, or while looking through a scope, this returns early. The gun builders were
// cleared at the start of the frame, so nothing is drawn for them.
void SceneRenderer::buildGun() {
    ViewFeedback& fb = *feedback_;
    if (!fb.hasGun() || fb.scoped()) return;
    // A change of guns drops the old one out of sight and brings the new one up; a shot kicks
    // the gun back and up.
    const float s = fb.switching();
    // Starts at 1, lowered by 0.3 and tipped down by 0.7 radians, and eases to 0 as the switch
    // completes. At s = 0.25 it is 0.84, a drop of about 0.25.
    const float down = s < 1 ? 1 - smoothstepUnit(s) : 0;
    const float kick = fb.recoil();
    const glm::vec3 offset{0, -0.3f * down, 0.05f * kick};
    glm::vec3 muzzle;
    buildHeldGun(gun_, fb.gunModel(), offset, 0.1f * kick - 0.7f * down, muzzle);
    // The muzzle is only known once buildHeldGun has filled it in, recoil and switching included.
    fb.setMuzzle(muzzle);
    if (fb.muzzleFlash()) {
        MeshBuilder::Look fire{Surface::Plain, {1.0f, 0.8f, 0.35f, 2.0f}};
        const float r = 0.028f;
        // Two squares facing the camera, one turned by 45 degrees, make a star. A third stands
        // along the barrel, which points down -z, and stretches the flash forwards.
        flatGlow(gunGlow_, muzzle, {r, 0, 0}, {0, r, 0}, fire);
        flatGlow(gunGlow_, muzzle, {r * 0.7f, r * 0.7f, 0}, {-r * 0.7f, r * 0.7f, 0}, fire);
        flatGlow(gunGlow_, muzzle + glm::vec3(0, 0, -r), {0, r * 0.6f, 0}, {0, 0, r * 1.6f}, fire);
    }
}

// Writes to the program in use, so glUseProgram must come first. The direction is the way the
// light travels, which is why the shader negates it; it must not be zero, as it is normalised
// here. A haze of 0 turns the haze off.
void SceneRenderer::setLight(const LevelLook& look, const glm::vec3& sunDirection, float haze) {
    const glm::vec3 sun = glm::normalize(sunDirection);
    glUniform3fv(program_.uniform("uSunDirection"), 1, &sun[0]);
    glUniform3fv(program_.uniform("uSunColor"), 1, &look.sunColor[0]);
    glUniform3fv(program_.uniform("uAmbient"), 1, &look.ambient[0]);
    glUniform3fv(program_.uniform("uSkyLight"), 1, &look.skyLight[0]);
    glUniform3fv(program_.uniform("uHazeColor"), 1, &look.hazeColor[0]);
    glUniform1f(program_.uniform("uHazeDensity"), haze);
}

// A box around the eye inside the far clip: the horizon's colour up to eye height, then
// fading to the top's colour towards the zenith.
void SceneRenderer::buildSky(const LevelLook& look, const ViewCamera& camera) {
    sky_.clear();
    // Half the far distance keeps even the corners inside it, at 0.87 of the far clip. The lower
    // limit keeps the walls beyond the near plane when the far clip is small.
    const float h = std::max(camera.farClip * 0.5f, camera.nearClip * 4);
    const glm::vec3 e = camera.position;
    auto vertex = [&](glm::vec3 offset, glm::vec3 colour) {
        // Vertices are added directly because MeshBuilder::quad gives all four corners one colour,
        // and the sky needs a gradient. Normal, texture position and layer are not read in the
        // sky's mode.
        sky_.vertices.push_back({e + offset * h, {0, 1, 0}, {0, 0}, 0, {colour, 1}});
    };
    auto quad = [&] {
        const GLuint base = GLuint(sky_.vertices.size() - 4);
        for (GLuint i : {0u, 1u, 2u, 0u, 2u, 3u}) sky_.indices.push_back(base + i);
    };
    const glm::vec2 corners[5] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = corners[i], b = corners[i + 1];
        // The lower half of the wall is one flat colour; only the upper half, added next, carries
        // the gradient.
        vertex({a.x, -1, a.y}, look.skyHorizon), vertex({b.x, -1, b.y}, look.skyHorizon);
        vertex({b.x, 0, b.y}, look.skyHorizon), vertex({a.x, 0, a.y}, look.skyHorizon);
        quad();
        vertex({a.x, 0, a.y}, look.skyHorizon), vertex({b.x, 0, b.y}, look.skyHorizon);
        vertex({b.x, 1, b.y}, look.skyTop), vertex({a.x, 1, a.y}, look.skyTop);
        quad();
    }
    // Closes the top. There is no bottom face: straight down the clear colour shows, which is the
    // horizon's colour whenever the sky is drawn.
    for (int i = 0; i < 4; ++i) vertex({corners[i].x, 1, corners[i].y}, look.skyTop);
    quad();
}

// Needs the program in use. Fog is taken from the scene, so a pass that wants none has to switch
// it off after this call. Neither opacity nor light is set here.
void SceneRenderer::setFrameUniforms(const glm::mat4& viewProjection, const FirstPersonScene& scene,
                                     int mode, glm::vec3 eye) {
    glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    glUniform1i(program_.uniform("uMode"), mode);
    glUniform3fv(program_.uniform("uEye"), 1, &eye[0]);
    glUniform1i(program_.uniform("uFog"), scene.fog.on ? 1 : 0);
    glUniform3fv(program_.uniform("uFogColor"), 1, &scene.fog.color[0]);
    glUniform1f(program_.uniform("uFogStart"), scene.fog.start);
    glUniform1f(program_.uniform("uFogEnd"), scene.fog.end);
}

// Light that adds to what is drawn (flashes, tracers, glowing parts), read against the depth
// drawn so far but never writing it.
void SceneRenderer::drawGlow(Mesh& mesh, const MeshBuilder& glow) {
    // Returning here leaves the mode and the blend state as they were.
    if (glow.empty()) return;
    glEnable(GL_BLEND);
    // Adding makes the result independent of the order in which glowing quads are drawn, so they
    // need no sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    // The mode is left at 1, so whoever draws solid things next has to set it back, as the gun's
    // pass does through setFrameUniforms.
    glUniform1i(program_.uniform("uMode"), 1);
    mesh.upload(glow);
    mesh.draw();
    // Clearing the depth buffer obeys this mask too: left off, the clear before the gun would do
    // nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws one frame into the given rectangle. It expects init to have succeeded, and changes the
// view feedback as well as the picture.
void SceneRenderer::draw(const FirstPersonScene& scene, const glm::ivec4& viewport, double time) {
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    // A clear ignores the viewport but obeys the scissor, so this confines it to the view's own
    // rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
    // The scene's fog, where it is on, hides the sky.
    glm::vec3 sky = scene.fog.on ? glm::vec3(scene.fog.color) : scene.look.skyHorizon;
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a camera the rectangle is still cleared. An empty one stops here too, before its
    // height is used as a divisor.
    if (!scene.camera || viewport.z <= 0 || viewport.w <= 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Comes before the meshes, which take poses, tracers and the gun's state from it.
    feedback_->update(scene, time);
    buildMeshes(scene, time);
    const ViewCamera& cam = *scene.camera;
    const float aspect = float(viewport.z) / float(viewport.w);
    const glm::mat4 viewProjection = cam.projection(aspect) * cam.view();

    glUseProgram(program_.id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    glUniform1i(program_.uniform("uTextures"), 0);
    // The level's haze gives way to the scene's fog.
    setLight(scene.look, scene.look.sunDirection, scene.fog.on ? 0 : scene.look.hazeDensity);
    // Blending, depth test and culling are all set outright, so the solid pass does not depend on
    // what was drawn before this call.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Solid things show only their front faces: the faces turned away are hidden behind them
    // anyway, and a software rasteriser would still shade each of them. The world is
    // left-handed, so a face wound counter-clockwise round its normal is clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);

    setFrameUniforms(viewProjection, scene, 0, cam.position);
    glUniform1f(program_.uniform("uAlpha"), 1);
    opaqueMesh_.upload(opaque_);
    opaqueMesh_.draw();
    // Decals, sky and glow are drawn from both sides; culling comes back only for the fading
    // bodies and the gun.
    glDisable(GL_CULL_FACE);
    // Stripes lie on the floor: pulled towards the camera so they win the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2, -4);
    decalMesh_.upload(decals_);
    decalMesh_.draw();
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (!scene.fog.on) {
        // After the solid things, so only the sky that shows is shaded.
        glUniform1i(program_.uniform("uMode"), 2);
        // The sky is only tested against the depth, never written to it, so its box cannot cover
        // anything drawn later.
        glDepthMask(GL_FALSE);
        buildSky(scene.look, cam);
        skyMesh_.upload(sky_);
        skyMesh_.draw();
        glDepthMask(GL_TRUE);
        // The fading bodies are textured and lit, so the mode has to return to 0.
        glUniform1i(program_.uniform("uMode"), 0);
    }

    // The fallen fading away, each at its own opacity over what is behind it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    // Counts to fadingCount_ and not to the size of the pool, whose later entries may hold bodies
    // from earlier frames. One GL mesh serves them all, refilled before each draw.
    for (std::size_t i = 0; i < fadingCount_; ++i) {
        glUniform1f(program_.uniform("uAlpha"), fading_[i].second);
        fadingMesh_.upload(fading_[i].first);
        fadingMesh_.draw();
    }
    glDisable(GL_CULL_FACE);
    // The gun's pass does not set the opacity itself and would otherwise take that of the last
    // faded body.
    glUniform1f(program_.uniform("uAlpha"), 1);
    glDisable(GL_BLEND);
    drawGlow(glowMesh_, glow_);

    // The gun over everything else, in camera space, lit as if the sun came from the camera's
    // upper left; no fog reaches it.
    glClear(GL_DEPTH_BUFFER_BIT);
    // The gun has its own narrow view and a near plane of 0.01, so parts close to the eye are not
    // cut away. There is no view matrix, as its vertices are already in camera space.
    const glm::mat4 gunProjection = glm::perspective(glm::radians(55.0f), aspect, 0.01f, 10.0f);
    setFrameUniforms(gunProjection, scene, 0, glm::vec3(0));
    // Must follow setFrameUniforms, which has just copied the scene's fog setting.
    glUniform1i(program_.uniform("uFog"), 0);
    setLight(scene.look, {0.4f, -0.8f, -0.4f}, 0);
    // The gun's camera space is right-handed: its front faces stay counter-clockwise.
    glEnable(GL_CULL_FACE);
    // This is also OpenGL's default, so the winding rule is back to normal once the frame ends.
    glFrontFace(GL_CCW);
    gunMesh_.upload(gun_);
    gunMesh_.draw();
    glDisable(GL_CULL_FACE);
    drawGlow(gunGlowMesh_, gunGlow_);

    // Unbinds and switches off what was turned on, so that drawing which follows starts without
    // the depth test or the scissor.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

// Draws ready-built models outside the level's frame, for instance over a flat screen. The
// viewport sets their place and scale, while the scissor can cut them to a smaller area. Only
// depth is cleared, so the picture already there stays as the background.
void SceneRenderer::drawModels(const MeshBuilder& solid, const MeshBuilder& glow,
                               const ViewCamera& camera, const glm::ivec4& viewport,
                               const glm::ivec4& scissor) {
    if (viewport.z <= 0 || viewport.w <= 0 || scissor.z <= 0 || scissor.w <= 0) return;
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor.x, scissor.y, scissor.z, scissor.w);
    // Has to be on for the clear below to take effect.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    const glm::mat4 viewProjection =
        camera.projection(float(viewport.z) / float(viewport.w)) * camera.view();

    glUseProgram(program_.id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    glUniform1i(program_.uniform("uTextures"), 0);
    // A default look gives the same light whatever level is loaded, without haze.
    const LevelLook daylight;
    setLight(daylight, daylight.sunDirection, 0);
    glUniformMatrix4fv(program_.uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    glUniform3fv(program_.uniform("uEye"), 1, &camera.position[0]);
    glUniform1i(program_.uniform("uFog"), 0);
    glUniform1f(program_.uniform("uAlpha"), 1);
    // An earlier glow pass may have left the mode at 1, and uniforms keep their values between
    // frames.
    glUniform1i(program_.uniform("uMode"), 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // With culling off, the models show whichever way their faces are wound in this camera.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    modelMesh_.upload(solid);
    modelMesh_.draw();
    drawGlow(modelGlowMesh_, glow);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace frontend
