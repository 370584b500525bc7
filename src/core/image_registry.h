#pragma once
// The three image registries: fixed image keys and the numbers the interface
// keeps the images under. Themes replace images by key.

#include <QString>
#include <map>

namespace quorvel {

struct ImageRegistries {
    std::map<QString, int> buttonImages;
    std::map<QString, int> menuIcons;
    std::map<QString, int> toolbarIcons;
};

ImageRegistries& Registries();
void FillImageRegistryKeys(ImageRegistries& r);

}  // namespace quorvel
