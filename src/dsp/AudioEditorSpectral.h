#pragma once

// The spectral engine in one include: geometry, state and mask, analysis and
// palette, brush and stroke, resynthesis.
#include "dsp/AudioEditorSpectralAnalysis.h"
#include "dsp/AudioEditorSpectralBrush.h"
#include "dsp/AudioEditorSpectralGeometry.h"
#include "dsp/AudioEditorSpectralMask.h"
#include "dsp/AudioEditorSpectralPalette.h"
#include "dsp/AudioEditorSpectralResynthesis.h"
#include "dsp/AudioEditorSpectralState.h"
#include "dsp/AudioEditorSpectralStroke.h"
