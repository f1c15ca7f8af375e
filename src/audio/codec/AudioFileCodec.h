#pragma once

// The chunk-preserving codec of WAV and AIFF/AIFC files: the data model, the
// PCM coding, the native reader and writer.
#include "audio/codec/AudioFileContents.h"
#include "audio/codec/AudioFileError.h"
#include "audio/codec/AudioSaveFormat.h"
#include "audio/codec/NativeReader.h"
#include "audio/codec/NativeWriter.h"
#include "audio/codec/PcmCoding.h"
