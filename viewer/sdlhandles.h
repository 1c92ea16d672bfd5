#pragma once

#include <SDL.h>

#include <memory>

// Owners for SDL handles. SDL is called from the user-interface thread only.
namespace sdl {

struct WindowDeleter
{
    void operator()(SDL_Window *window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter
{
    void operator()(SDL_Renderer *renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter
{
    void operator()(SDL_Texture *texture) const { SDL_DestroyTexture(texture); }
};
struct SurfaceDeleter
{
    void operator()(SDL_Surface *surface) const { SDL_FreeSurface(surface); }
};

using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// One reference to SDL's video subsystem: the first one initialises it, the
// last one shuts it down (SDL counts the references itself).
class VideoSubsystem
{
public:
    VideoSubsystem();
    ~VideoSubsystem();
    VideoSubsystem(const VideoSubsystem &) = delete;
    VideoSubsystem &operator=(const VideoSubsystem &) = delete;

    bool isReady() const { return ready_; }

private:
    bool ready_ = false;
};

} // namespace sdl
