#include "data/pages.h"

#include <cstdint>

namespace glasspane {

extern const std::uint8_t PagePicturesData[PagePictureBytes * PageCount];

PagePictures builtInPages() { return PagePictures{PagePicturesData}; }

}  // namespace glasspane
