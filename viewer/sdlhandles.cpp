#include "viewer/sdlhandles.h"

#include <QDebug>

namespace sdl {

VideoSubsystem::VideoSubsystem()
{
    // SDL would otherwise catch SIGINT and SIGTERM and turn them into quit
    // events that nobody reads: the program could no longer be stopped.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
