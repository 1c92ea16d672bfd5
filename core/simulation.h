#pragma once

// Whether the simulated devices are on: the command-line option "-simulate"
// (any letter case) or ORVEX_SIMULATE=1. The capture backend lists the
// simulated camera and microphone and the button reader the simulated camera
// head only then; both ask here, so they always agree.
class Simulation
{
public:
    static bool enabled();
};
