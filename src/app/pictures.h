// The windows of the desktop program use the shared picture table and
// picture controls under their plain names.
#pragma once

#include "widgets/picture_widgets.h"
#include "widgets/pictures.h"

namespace halvaro::app {

using widgets::ButtonPictures;
using widgets::kPictureCount;
using widgets::LoadPicture;
using widgets::LoadPictureByName;
using widgets::Picture;
using widgets::PictureButton;
using widgets::PictureFromName;
using widgets::PictureName;
using widgets::PictureResourcePath;
using widgets::PictureSize;
using widgets::PictureView;

}  // namespace halvaro::app
