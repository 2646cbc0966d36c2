// Applies the choice last confirmed in the signal source dialog: switches the
// oscilloscope's acquisition controller and then the spectrum pair to the
// sound card, to the sine generators or to the noise generators, with the
// same parameters for left and right. GUI thread, after the dialog has closed.
#pragma once

#include "generators/SourceSwitch.h"

class SignalSourceFormLogic;

void ApplySavedChoice(const SignalSourceFormLogic& dialog, ISourceSwitch& controller, ISourceSwitch& pair);
