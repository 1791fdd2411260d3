#pragma once
// Draws the first-person scene with OpenGL 3.3: the level's sky, its boxes textured and lit by
// its sun and ambient light, the haze of its air or the scene's fog up to the camera's far clip,
// deadly zones striped and glowing red, the soldiers in their poses (the fallen fading away), the
// mission's car and bomb, grenades and their blasts, tracers and the marks shots leave, and the
// held gun in front of the camera with its kick and muzzle flash.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "frontend/render/first_person_scene.h"
#include "frontend/render/gl_api.h"
#include "frontend/render/gl_program.h"
#include "frontend/window/screen_mapping.h"

namespace frontend {
class ViewFeedback;
}

namespace frontend {

// Triangles with position, normal, texture coordinates, texture layer and a colour (rgb tints
// the texture, a is how much the surface glows by itself).
class MeshBuilder {
  public:
    struct Vertex {
        glm::vec3 position;
        glm::vec3 normal;
        glm::vec2 uv;
        float layer;
        glm::vec4 color;
    };
    // How a box's faces take their texture: repeated every `tile` world units, or once per face.
    struct Look {
        Surface surface = Surface::Plain;
        glm::vec4 color{1.0f, 1.0f, 1.0f, 0.0f};
        float tile = 0;  // 0: once per face
        int layer = -1;  // the texture layer, when not the surface's own
    };

    // A box around `centre` with half-extent vectors along its three axes.
    void box(const glm::vec3& centre, const glm::vec3 axes[3], const Look& look);
    void box(const engine::Bounds& bounds, const Look& look);
    // A ramp: its sloped top, its sides and its high end.
    void wedge(const engine::Slope& slope, const Look& look);
    // One quad, corners in order round it, uv (0,0) at the first and (1,1) at the third. Its
    // triangles wind counter-clockwise seen from the side `normal` points to: its front face.
    void quad(const glm::vec3 corners[4], const glm::vec3& normal, const Look& look,
              glm::vec2 uvScale = {1, 1});
    void clear() { vertices.clear(), indices.clear(); }
    bool empty() const { return indices.empty(); }

    std::vector<Vertex> vertices;
    std::vector<GLuint> indices;
};

class SceneRenderer {
  public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current OpenGL 3.3 context; false with `error` set when the shaders fail.
    bool init(std::string& error);
    // Draws into `viewport` (window pixels of the drawable, origin bottom-left, as glViewport
    // takes them); `time` (seconds) makes the deadly zones pulse.
    void draw(const FirstPersonScene& scene, const glm::ivec4& viewport, double time);

    // The colour of the plain daylight sky.
    static inline const glm::vec3 kSky{0.52f, 0.68f, 0.86f};
    // Enemies' colours, bright and lit, so they stand out from every surface of the level: the
    // first kit's red jackets, the second kit's blue uniforms.
    static inline const glm::vec3 kEnemy{0.86f, 0.12f, 0.08f};
    static inline const glm::vec3 kSecondKitEnemy{0.16f, 0.32f, 0.9f};

    // What the view remembers between frames; draw() brings it up to date first.
    const ViewFeedback& feedback() const { return *feedback_; }

    // Models alone, as a preview shows them: `solid` lit by the level's sun and ambient light
    // with the level's textures, `glow` blended over it, seen by `camera`, into `viewport` and
    // within `scissor` (window pixels of the drawable, origin bottom-left), over what is drawn
    // there already: only the depth is cleared. No fog.
    void drawModels(const MeshBuilder& solid, const MeshBuilder& glow, const ViewCamera& camera,
                    const glm::ivec4& viewport, const glm::ivec4& scissor);

  private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
        void upload(const MeshBuilder& builder);
        void draw() const;
        void release();
    };
    void buildMeshes(const FirstPersonScene& scene, double time);
    void buildEffects(const FirstPersonScene& scene);
    void buildGun();
    void drawGlow(Mesh& mesh, const MeshBuilder& glow);
    void setFrameUniforms(const glm::mat4& viewProjection, const FirstPersonScene& scene, int mode,
                          glm::vec3 eye);
    void setLight(const LevelLook& look, const glm::vec3& sunDirection, float haze);
    void buildSky(const LevelLook& look, const ViewCamera& camera);

    GlProgram program_;
    GLuint textures_ = 0;
    MeshBuilder opaque_, decals_, glow_, gun_, gunGlow_, sky_;
    // The fallen that are fading, each with its opacity.
    std::vector<std::pair<MeshBuilder, float>> fading_;
    std::size_t fadingCount_ = 0;
    Mesh opaqueMesh_, decalMesh_, glowMesh_, gunMesh_, gunGlowMesh_, fadingMesh_;
    Mesh modelMesh_, modelGlowMesh_, skyMesh_;
    std::unique_ptr<ViewFeedback> feedback_;
};

}  // namespace frontend
