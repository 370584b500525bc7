#include "engine/frame.h"

namespace quorvel {

// Placeholder until the frame lands: the image passes unchanged.
FIBITMAP* DrawFrame(FIBITMAP* image, int, int, const AppSettings&) { return image; }

}  // namespace quorvel
