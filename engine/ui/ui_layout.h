#pragma once
// Screen layouts as content: one JSON file per screen, a canvas and its widget tree.
//
//   {"screen": "UiWin", "sortOrder": 10, "referenceResolution": [1280, 720], "match": 0.5,
//    "widgets": [{"name": "btnCollectGold", "type": "button", "anchor": [0.5, 0.2],
//                 "pos": [0, 0], "size": [300, 90], "color": "#3a9a45", "children": [...]}]}
//
// Widget members: name, type (group|image|text|button|toggle|drag|joystick), anchor (sets both
// anchors) or anchorMin/anchorMax, pivot, pos, size, scale, active, color, text, fontSize,
// font ("icons"), align (left|center|right), valign (top|middle|bottom), wrap, bestFit,
// bestFitMin, fill (horizontal|vertical|radial), fillAmount, fillFromEnd, raycast, alpha,
// interactable, blocksRaycasts, isOn and graphic (a toggle's check mark, one of its children),
// children.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ui/canvas.h"

namespace engine {

/// Null and `error` set ("SOURCE: SCREEN/widget: what is wrong") when the layout is unusable.
std::unique_ptr<Canvas> LoadCanvas(const nlohmann::json& layout, const std::string& source, std::string& error);
/// Reads at most 1 MiB from `path`, then as LoadCanvas.
std::unique_ptr<Canvas> LoadCanvasFile(const std::string& path, std::string& error);
/// "#rgb", "#rrggbb" or "#rrggbbaa"; false when it is not one of them.
bool ParseColor(std::string_view hex, Color& out);

}  // namespace engine
