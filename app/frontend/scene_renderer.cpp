/*
 * Draws a first-person scene with OpenGL, rebuilding all its geometry on the CPU at each draw.
 * draw clears the viewport, has buildMeshes fill four builders from the scene, then uploads and
 * draws them in a fixed order: solid boxes, floor stripes, additive glow, and last the held gun
 * over a cleared depth buffer. The four share one vertex format, one shader program and one
 * texture array. init has to succeed before the first draw, and the destructor deletes GL objects,
 * so the context must still be current when it runs.
 */
#include "frontend/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "frontend/procedural_textures.h"

namespace frontend {

namespace {

using Kind = engine::MarkerInfo::Kind;

// Positions arrive in world space, or camera space for the gun, so there is no model matrix and
// normals pass through unchanged. The locations must match the attribute indices in Mesh::upload.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aLayer;
layout(location = 4) in vec4 aColor;
uniform mat4 uViewProjection;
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
}
)";

// Mode 0: textured and lit. Mode 1: a glow that fades upwards (uv.y), blended on top.
const char* kFragmentShader = R"(#version 330 core
in vec3 vPosition;
in vec3 vNormal;
in vec3 vUv;
in vec4 vColor;
uniform sampler2DArray uTextures;
uniform int uMode;
uniform vec3 uEye;
uniform vec3 uSunDirection;
uniform bool uFog;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
out vec4 fragColor;
float fogAmount() {
    if (!uFog) return 0.0;
    float d = length(vPosition - uEye);
    return clamp((d - uFogStart) / max(uFogEnd - uFogStart, 0.001), 0.0, 1.0);
}
void main() {
    if (uMode == 1) {
        float fade = pow(clamp(1.0 - vUv.y, 0.0, 1.0), 1.6);
        fragColor = vec4(vColor.rgb, vColor.a * fade * (1.0 - fogAmount()));
        return;
    }
    vec3 albedo = texture(uTextures, vUv).rgb * vColor.rgb;
    vec3 n = normalize(vNormal);
    float sun = max(dot(n, -uSunDirection), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 light = vec3(0.30, 0.31, 0.34) + vec3(0.12, 0.13, 0.16) * sky + vec3(0.78, 0.74, 0.66) * sun;
    vec3 color = albedo * light + albedo * vColor.a;
    fragColor = vec4(mix(color, uFogColor, fogAmount()), 1.0);
}
)";

// The way the light travels, not the way to the sun: the shader negates it, so a face pointing
// straight up gets a sun term of about 0.88.
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.45f, -1.0f, 0.3f));
// The deadly zones' glow rises this high above their floor.
constexpr float kGlowHeight = 2.2f;

// Horizontal facing, and the side to its right, of a figure.
std::pair<glm::vec3, glm::vec3> facing(const glm::vec3& forward) {
    glm::vec3 f{forward.x, 0, forward.z};
    // A figure looking straight up or down has almost no horizontal part left, and normalising
    // that would divide by about zero, so +z stands in.
    if (glm::length(f) < 1e-4f) f = {0, 0, 1};
    f = glm::normalize(f);
    return {f, glm::vec3(f.z, 0, -f.x)};
}

// Adds one box in the figure's own frame: offset is its centre as side, up and forward distances
// from the feet, and half holds its half-sizes along the same axes, so the part turns with the
// figure.
void part(MeshBuilder& mesh, const glm::vec3& feet, const glm::vec3& f, const glm::vec3& s,
          glm::vec3 offset, glm::vec3 half, const MeshBuilder::Look& look) {
    const glm::vec3 up{0, 1, 0};
    glm::vec3 centre = feet + s * offset.x + up * offset.y + f * offset.z;
    const glm::vec3 axes[3] = {s * half.x, up * half.y, f * half.z};
    mesh.box(centre, axes, look);
}

// A soldier of boxes: legs, body, arms, head and rifle; a fallen one lies flat.
void soldier(MeshBuilder& mesh, const FirstPersonScene::Figure& e) {
    const std::pair<glm::vec3, glm::vec3> turned = facing(e.forward);
    const glm::vec3 f = turned.first, s = turned.second;
    // The height comes from the bottom of the bounds, so the figure stands there wherever in its
    // height the position lies.
    glm::vec3 feet{e.position.x, e.bounds.min.y, e.position.z};
    // The corpse is a single slab 0.6 wide, 0.28 high and 1.7 long, and is not scaled to the
    // bounds.
    if (e.info.health == 0) {
        MeshBuilder::Look corpse{Surface::Plain, {0.3f, 0.08f, 0.06f, 0}};
        part(mesh, feet, f, s, {0, 0.14f, -0.2f}, {0.3f, 0.14f, 0.85f}, corpse);
        return;
    }
    // The parts are laid out for bounds 1.9 high, so bounds 0.95 high halve them. The clamp keeps
    // extreme bounds from shrinking a figure to nothing or making it huge.
    float scale = std::clamp((e.bounds.max.y - e.bounds.min.y) / 1.9f, 0.5f, 2.0f);
    auto p = [&](glm::vec3 offset, glm::vec3 half, const MeshBuilder::Look& look) {
        part(mesh, feet, f, s, offset * scale, half * scale, look);
    };
    // A look's alpha is not opacity in mode 0: the shader adds albedo times alpha as light of its
    // own, so 0.25 keeps the body visible in shade.
    MeshBuilder::Look body{Surface::Plain, {SceneRenderer::kEnemy, 0.25f}};
    MeshBuilder::Look dark{Surface::Plain, {0.35f, 0.07f, 0.05f, 0.1f}};
    MeshBuilder::Look gun{Surface::Metal, {0.25f, 0.25f, 0.27f, 0}};
    // Before scaling, the legs span heights 0 to 0.88, the body 0.85 to 1.51 and the head 1.51 to
    // 1.81, so no gap shows between them.
    p({-0.13f, 0.44f, 0}, {0.1f, 0.44f, 0.12f}, dark);
    p({0.13f, 0.44f, 0}, {0.1f, 0.44f, 0.12f}, dark);
    p({0, 1.18f, 0}, {0.28f, 0.33f, 0.16f}, body);
    p({-0.36f, 1.12f, 0.08f}, {0.08f, 0.3f, 0.09f}, body);
    p({0.36f, 1.12f, 0.08f}, {0.08f, 0.3f, 0.09f}, body);
    p({0, 1.66f, 0}, {0.14f, 0.15f, 0.14f}, dark);
    p({0.12f, 1.2f, 0.42f}, {0.04f, 0.06f, 0.34f}, gun);
}

}  // namespace

// Adds four vertices and two triangles that share the diagonal from corner 0 to corner 2. The
// corners must go round the outline in order: u grows from corner 0 to 1, v from corner 1 to 2.
void MeshBuilder::quad(const glm::vec3 corners[4], const glm::vec3& normal, const Look& look,
                       glm::vec2 uvScale) {
    // Taken before the vertices are added: with 8 already there, the indices become 8, 9, 10, 8,
    // 10, 11.
    GLuint base = GLuint(vertices.size());
    const glm::vec2 uv[4] = {{0, 0}, {uvScale.x, 0}, {uvScale.x, uvScale.y}, {0, uvScale.y}};
    for (int i = 0; i < 4; ++i)
        vertices.push_back({corners[i], normal, uv[i], float(int(look.surface)), look.color});
    for (GLuint i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

// Each axis is a half-extent, running from the centre to the middle of a face, so the axes carry
// both size and rotation. None may have zero length, because each is normalised into a face
// normal.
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
            // With a tile of 0 the texture covers the face once. Otherwise tile is the world size
            // of one repeat: a face 8 by 4 with a tile of 4 gets a scale of (2, 1).
            glm::vec2 scale{1, 1};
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

// Creates the GL objects on first use; later calls only replace the contents. Both buffers are
// given a new size each time, so a mesh may grow or shrink from frame to frame.
void SceneRenderer::Mesh::upload(const MeshBuilder& b) {
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // The vertex array remembers this binding, which is why draw has to bind only vao.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        using V = MeshBuilder::Vertex;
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
    glBindVertexArray(vao);
    // Unlike the element buffer, the array buffer is not restored by binding vao, so without this
    // line the data would go into whichever buffer was bound last.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(MeshBuilder::Vertex)),
                 b.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * sizeof(GLuint)),
                 b.indices.data(), GL_STREAM_DRAW);
    count = GLsizei(b.indices.size());
}

void SceneRenderer::Mesh::draw() const {
    // The last upload may have been empty, as the glow is in a scene without deadly zones.
    if (!count) return;
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

void SceneRenderer::Mesh::release() {
    if (!vao) return;
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    glDeleteVertexArrays(1, &vao);
    // Zero marks the mesh as having no objects, so a second release does nothing and an upload
    // would create them anew.
    vao = vbo = ebo = 0;
}

SceneRenderer::~SceneRenderer() {
    for (Mesh* m : {&opaqueMesh_, &decalMesh_, &glowMesh_, &gunMesh_}) m->release();
    if (textures_) glDeleteTextures(1, &textures_);
}

bool SceneRenderer::init(std::string& error) {
    // A failed build returns before any texture is created.
    if (!program_.build(kVertexShader, kFragmentShader, error)) return false;
    glGenTextures(1, &textures_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    // The null pointer only reserves storage for the layers; the loop below fills them.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kTextureSize, kTextureSize, kSurfaceCount, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // A layer's index is its Surface value, which lets quad write the surface straight into a
    // vertex as its layer. Each image must hold kTextureSize * kTextureSize * 4 bytes, since GL
    // reads that many without knowing the vector's size.
    for (int layer = 0; layer < kSurfaceCount; ++layer) {
        TextureImage image = makeSurfaceTexture(Surface(layer));
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, kTextureSize, kTextureSize, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, image.rgba.data());
    }
    // Smaller levels are computed from level 0, so this has to come after the layers are filled.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating is what makes the coordinates above 1 from box tile a floor or wall instead of
    // smearing its edge.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

// Refills the four builders from the scene without touching GL; time drives only the pulse.
void SceneRenderer::buildMeshes(const FirstPersonScene& scene, double time) {
    for (MeshBuilder* m : {&opaque_, &decals_, &glow_, &gun_}) m->clear();
    for (const auto& b : scene.boxes) {
        // Floors, walls and containers repeat their texture every few units; a crate's face
        // shows one crate side.
        float tile = 0;
        if (b.surface == Surface::Floor || b.surface == Surface::Wall) tile = 4;
        if (b.surface == Surface::Metal) tile = 3;
        MeshBuilder::Look look{b.surface, {1, 1, 1, 0}, tile};
        opaque_.box(b.bounds, look);
    }

    // Deadly zones: hazard stripes over their floor and a red glow rising from their edges,
    // both pulsing.
    const float pulse = 0.75f + 0.25f * float(std::sin(time * 4.0));
    for (const auto& z : scene.deadlyZones) {
        // Raised slightly so the stripes do not share a plane with a floor at the zone's lower
        // edge.
        float y = z.min.y + 0.02f;
        glm::vec3 lo{z.min.x, y, z.min.z}, hi{z.max.x, y, z.max.z};
        const glm::vec3 floor[4] = {lo, {hi.x, y, lo.z}, hi, {lo.x, y, hi.z}};
        // The pulse runs between 0.5 and 1, so the stripes' own light varies from 0.125 to 0.25.
        MeshBuilder::Look stripes{Surface::Hazard, {1.0f, 0.75f, 0.7f, 0.25f * pulse}};
        // One repeat covers 2 world units: a zone 6 by 4 shows the texture 3 by 2 times.
        decals_.quad(floor, {0, 1, 0}, stripes, glm::vec2(hi.x - lo.x, hi.z - lo.z) / 2.0f);
        MeshBuilder::Look glow{Surface::Plain, {1.0f, 0.08f, 0.04f, 0.7f * pulse}};
        float top = z.min.y + kGlowHeight;
        // The first corner is repeated so that edge[i] and edge[i + 1] also give the closing side.
        // The second component holds world z.
        const glm::vec2 edge[5] = {
            {lo.x, lo.z}, {hi.x, lo.z}, {hi.x, hi.z}, {lo.x, hi.z}, {lo.x, lo.z}};
        for (int i = 0; i < 4; ++i) {
            glm::vec2 a = edge[i], b = edge[i + 1];
            const glm::vec3 side[4] = {
                {a.x, z.min.y, a.y}, {b.x, z.min.y, b.y}, {b.x, top, b.y}, {a.x, top, a.y}};
            // The two floor corners come first, so uv.y is 0 there and the shader fades the glow
            // out towards the top. Mode 1 does not read the normal.
            glow_.quad(side, {0, 1, 0}, glow);
        }
        // The floor inside glows too, faintly.
        MeshBuilder::Look inner{Surface::Plain, {1.0f, 0.1f, 0.05f, 0.28f * pulse}};
        const glm::vec3 base[4] = {{lo.x, y + 0.01f, lo.z},
                                   {hi.x, y + 0.01f, lo.z},
                                   {hi.x, y + 0.01f, hi.z},
                                   {lo.x, y + 0.01f, hi.z}};
        // A v scale of 0 keeps uv.y at 0 over the whole quad, so the glow does not fade across the
        // floor.
        glow_.quad(base, {0, 1, 0}, inner, {1, 0});
    }

    for (const auto& f : scene.figures) {
        switch (f.info.kind) {
            case Kind::Enemy:
                soldier(opaque_, f);
                break;
            case Kind::Player:
                break;  // another player's body: not in this game
            case Kind::Grenade:
                // A cube of fixed size, 0.18 wide, centred on the position; the figure's bounds
                // are not used.
                opaque_.box({f.position - glm::vec3(0.09f), f.position + glm::vec3(0.09f)},
                            {Surface::Plain, {0.3f, 0.38f, 0.14f, 0.05f}});
                break;
            case Kind::Bomb: {
                opaque_.box(f.bounds, {Surface::Metal, {0.22f, 0.22f, 0.22f, 0}});
                // A glowing band round the casing.
                float h = f.bounds.max.y - f.bounds.min.y;
                // Pushed out by 0.01 on the four sides so the casing does not hide it, and cut in
                // height: on a bomb 1 unit high it spans 0.3 to 0.45.
                engine::Bounds band{f.bounds.min + glm::vec3(-0.01f, 0.3f * h, -0.01f),
                                    f.bounds.max + glm::vec3(0.01f, -0.55f * h, 0.01f)};
                opaque_.box(band, {Surface::Plain, {1.0f, 0.45f, 0.05f, 0.6f * pulse}});
                break;
            }
            case Kind::Pickup:
                opaque_.box(f.bounds, {Surface::Plain, {1.0f, 0.85f, 0.2f, 0.4f}});
                break;
            case Kind::Other:
                opaque_.box(f.bounds, {Surface::Plain, {0.7f, 0.45f, 0.85f, 0.1f}});
                break;
        }
    }
    for (const auto& b : scene.bodies) {
        // A body appears as a cube whose half side is its radius.
        glm::vec3 half{b.radius, b.radius, b.radius};
        opaque_.box({b.position - half, b.position + half},
                    {Surface::Metal, {0.7f, 0.7f, 0.7f, 0}});
    }

    // The held gun, in camera space: right of centre and below it, pointing ahead.
    MeshBuilder::Look steel{Surface::Metal, {0.32f, 0.33f, 0.35f, 0.05f}};
    MeshBuilder::Look grip{Surface::Plain, {0.16f, 0.14f, 0.12f, 0.02f}};
    // Centres and half-sizes are on the camera's axes: x right, y up, -z ahead.
    auto gunPart = [&](glm::vec3 centre, glm::vec3 half, const MeshBuilder::Look& look) {
        const glm::vec3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
        gun_.box(centre, axes, look);
    };
    gunPart({0.19f, -0.17f, -0.52f}, {0.028f, 0.034f, 0.16f}, steel);  // receiver
    // Starts at z = -0.67, just inside the receiver's far end at -0.68, so the two join.
    gunPart({0.19f, -0.155f, -0.77f}, {0.011f, 0.011f, 0.1f}, steel);  // barrel
    gunPart({0.19f, -0.23f, -0.54f}, {0.018f, 0.055f, 0.03f}, grip);   // magazine
    gunPart({0.19f, -0.22f, -0.42f}, {0.018f, 0.05f, 0.022f}, grip);   // grip
    gunPart({0.19f, -0.13f, -0.48f}, {0.008f, 0.011f, 0.02f}, steel);  // sight
}

// Uniform calls act on the program in use, so glUseProgram must come first. The eye has to be in
// the same space as the vertices, because fog is measured from it. The sun's direction is left to
// the caller.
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

void SceneRenderer::draw(const FirstPersonScene& scene, const glm::ivec4& viewport, double time) {
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    // glClear ignores the viewport but obeys the scissor box, which keeps the clears inside this
    // view's part of the window.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
    // In fog the background takes the fog's colour, so distant shapes fade into it.
    glm::vec3 sky = scene.fog.on ? glm::vec3(scene.fog.color) : kSky;
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a camera the view stays a plain sky. The size test also keeps the aspect ratio from
    // dividing by zero.
    if (!scene.camera || viewport.z <= 0 || viewport.w <= 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    buildMeshes(scene, time);
    const ViewCamera& cam = *scene.camera;
    const float aspect = float(viewport.z) / float(viewport.w);
    const glm::mat4 viewProjection = cam.projection(aspect) * cam.view();

    glUseProgram(program_.id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    glUniform1i(program_.uniform("uTextures"), 0);
    glUniform3fv(program_.uniform("uSunDirection"), 1, &kSunDirection[0]);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The two opposite faces of a box list their corners in the same winding, and the glow must
    // show from both sides, so culling would drop faces that are needed.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    setFrameUniforms(viewProjection, scene, 0, cam.position);
    opaqueMesh_.upload(opaque_);
    opaqueMesh_.draw();
    // Stripes lie on the floor: pulled towards the camera so they win the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2, -4);
    decalMesh_.upload(decals_);
    decalMesh_.draw();
    glDisable(GL_POLYGON_OFFSET_FILL);

    glEnable(GL_BLEND);
    // Each glow fragment is added to what is there, so the quads need no sorting. With depth
    // writes off they cannot hide one another, while the depth test still lets walls cover them.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glUniform1i(program_.uniform("uMode"), 1);
    glowMesh_.upload(glow_);
    glowMesh_.draw();
    // Has to be on again before the depth clear below, as glClear leaves the depth buffer alone
    // while the mask is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // The gun over everything else, in camera space, lit as if the sun came from the camera's
    // upper left; no fog reaches it.
    glClear(GL_DEPTH_BUFFER_BIT);
    // The gun has its own fixed field of view, so the scene camera's does not stretch it, and a
    // near plane close enough for parts less than one unit away.
    const glm::mat4 gunProjection = glm::perspective(glm::radians(55.0f), aspect, 0.01f, 10.0f);
    setFrameUniforms(gunProjection, scene, 0, glm::vec3(0));
    // Must follow setFrameUniforms, which has just set uFog from the scene.
    glUniform1i(program_.uniform("uFog"), 0);
    const glm::vec3 gunSun = glm::normalize(glm::vec3(0.4f, -0.8f, -0.4f));
    glUniform3fv(program_.uniform("uSunDirection"), 1, &gunSun[0]);
    gunMesh_.upload(gun_);
    gunMesh_.draw();

    // The scissor and depth tests go off as well, so later drawing is not cut to this view or
    // hidden by the gun's depth.
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace frontend
