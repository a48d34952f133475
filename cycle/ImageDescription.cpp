#include "cycle/ImageDescription.h"

#include "cycle/WindowLayout.h"

#include <algorithm>

namespace ortalvin {

std::string_view spokenItem(ExpiryModel model) {
    std::string_view item = layout::radioGroup1Items.at(static_cast<std::size_t>(model));
    item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
    item.remove_suffix(item.size() - std::min(item.find_last_not_of(' ') + 1, item.size()));
    return item;
}

std::string imageDescription(ExpiryModel model, std::int32_t spinValue, std::string_view figure) {
    std::string description(spokenItem(model));
    description += ", vervaltijd " + std::to_string(spinValue) + " %, ";
    if (figure.empty()) {
        description += "op een witte pagina";
    } else {
        description += "op de figuur ";
        description += figure;
    }
    return description;
}

} // namespace ortalvin
