#include "viewer/sdlhandles.h"

#include <QDebug>

namespace sdl {

VideoSubsystem::VideoSubsystem()
{
    ready_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!ready_)
        qDebug().noquote() << "SDL_InitSubSystem failed:" << SDL_GetError();
}

VideoSubsystem::~VideoSubsystem()
{
    if (ready_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace sdl
