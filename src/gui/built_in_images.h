#pragma once
// The interface's images by image number (Part of the registries' contract:
// keys to numbers live in core/image_registry.h). Each image keeps its
// 1x picture and, when there is one, the same picture at twice the size.

#include "core/image_registry.h"

#include <QIcon>
#include <QImage>
#include <map>
#include <vector>

namespace quorvel {

struct InterfaceImage {
    QImage normal;
    QImage doubled;  // null when the image has no 2x form
    // Further sizes of the same picture (the built-in toolbar's), each with its 2x form.
    std::vector<QImage> larger;
};

struct InterfaceImages {
    std::map<int, InterfaceImage> byNumber;

    // The image of `key` in one registry; a null icon when there is none.
    QIcon Icon(const std::map<QString, int>& registry, const QString& key) const;
    const InterfaceImage* Find(int number) const;
};

// Image numbers of the two unkeyed pictures.
inline constexpr int AboutBannerNumber = 0;
inline constexpr int PictureNumber = 1;

// The window face's images; filled once before the window exists.
InterfaceImages& Images();

// The edges a built-in toolbar picture has besides 16: those of "UI Size".
inline constexpr int BuiltInToolbarEdges[] = {24, 32, 48, 64};

// Decodes the built-in artwork for every key of the three registries (the
// toolbar's at every edge), the banner and the picture. Returns how many images are missing or unreadable.
int LoadBuiltInImages(const ImageRegistries& registries, InterfaceImages& images);

}  // namespace quorvel
