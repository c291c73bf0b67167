#!/usr/bin/env python3
"""Writes content/ui/ShopCharacter.json, content/ui/UIUpgrade.json and the preview figure
content/templates/preview_character.json.

The shop repeats one item widget per catalogue slot; writing it out by hand would be a few
thousand lines that drift apart. Edit this script, run it, and commit both outputs.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "ui")

TABS = [("Hat", "hat", 8, "\uf21b", "帽子"), ("Skin", "skin", 8, "\uf183", "皮肤"),
        ("Pet", "pet", 8, "\uf1b0", "宠物"), ("Skill", "skill", 4, "\uf0e7", "技能")]
PER_PAGE = 4
PAGE_W, PAGE_H = 640, 440


def text(name, txt, fs=26, **kw):
    w = {"name": name, "type": "text", "text": txt, "fontSize": fs, "color": "#ffffff",
         "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}
    w.update(kw)
    return w


def button(name, color, label_name, label, pos, size=(260, 58), icon=None):
    children = [text(label_name, label, 24)]
    if icon:
        children[0]["pos"] = [18, 0]
        children.append(text(name + "Icon", icon, 22, font="icons", anchorMin=[0, 0], anchorMax=[0, 1],
                             pivot=[0, 0.5], pos=[14, 0], size=[36, 0]))
    return {"name": name, "type": "button", "anchor": [0.5, 0], "pivot": [0.5, 0], "pos": list(pos),
            "size": list(size), "color": color, "children": children}


def item(prefix, i, slot):
    n = f"{prefix}{i}"
    col, row = slot % 2, slot // 2
    x = 10 + col * (PAGE_W // 2)
    y = PAGE_H - 10 - row * (PAGE_H // 2)
    return {
        "name": n, "type": "image", "anchor": [0, 0], "pivot": [0, 1], "pos": [x, y],
        "size": [PAGE_W // 2 - 20, PAGE_H // 2 - 20], "color": "#2b3550", "raycast": False,
        "children": [
            {"name": n + "_btnView", "type": "button", "anchor": [0.5, 1], "pivot": [0.5, 1], "pos": [0, -8],
             "size": [284, 124], "color": "#3a6fd8",
             "children": [text(n + "_icon", "", 64, font="icons")]},
            button(n + "_btnSpin", "#d8a23a", n + "_txtSpin", "去转盘", (0, 10), icon="\uf021"),
            button(n + "_btnCoin", "#3a9a45", n + "_txtCoin", "0", (0, 10), icon="\uf155"),
            button(n + "_btnVideo", "#c0504d", n + "_txtVideo", "Get 0/0", (0, 10), icon="\uf03d"),
            button(n + "_btnRemove", "#6b6f7a", n + "_txtRemove", "卸下", (0, 10)),
            button(n + "_btnUse", "#3a6fd8", n + "_txtUse", "使用", (0, 10)),
        ]}


def shop():
    tabs, contents = [], []
    for k, (T, prefix, count, icon, label) in enumerate(TABS):
        tabs.append({"name": "tab" + T, "type": "button", "anchor": [0, 1], "pivot": [0, 1],
                     "pos": [20 + k * 165, -92], "size": [155, 66], "color": "#3a4566",
                     "children": [text("tab" + T + "Icon", icon, 26, font="icons", anchorMin=[0, 0], anchorMax=[0, 1],
                                       pivot=[0, 0.5], pos=[12, 0], size=[40, 0]),
                                  text("tab" + T + "Label", label, 26, pos=[20, 0])]})
        pages = []
        for p in range((count + PER_PAGE - 1) // PER_PAGE):
            pages.append({"name": f"page{T}{p}", "type": "group",
                          "children": [item(prefix, i, i - p * PER_PAGE)
                                       for i in range(p * PER_PAGE, min(count, (p + 1) * PER_PAGE))]})
        contents.append({
            "name": "content" + T, "type": "group", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
            "children": [
                {"name": "view" + T, "type": "drag", "anchor": [0.5, 0.5], "pos": [0, -40],
                 "size": [PAGE_W, PAGE_H],
                 "children": [{"name": "pages" + T, "type": "group", "anchorMin": [0, 0], "anchorMax": [0, 1],
                               "pivot": [0, 0.5], "size": [PAGE_W * len(pages), 0], "children": pages}]},
                {"name": "btnPrev" + T, "type": "button", "anchor": [0, 0.5], "pivot": [0, 0.5], "pos": [4, -40],
                 "size": [40, 90], "color": "#00000060", "children": [text("btnPrev" + T + "Icon", "\uf053", 28, font="icons")]},
                {"name": "btnNext" + T, "type": "button", "anchor": [1, 0.5], "pivot": [1, 0.5], "pos": [-4, -40],
                 "size": [40, 90], "color": "#00000060", "children": [text("btnNext" + T + "Icon", "\uf054", 28, font="icons")]},
            ]})
    dots = [text(f"dot{i}", "\uf111", 18, font="icons", anchorMin=[0.5, 0], anchorMax=[0.5, 0],
                 pos=[(i - 1.5) * 30, 34], size=[24, 24]) for i in range(4)]
    panel = {"name": "panelShop", "type": "image", "anchorMin": [0.42, 0], "anchorMax": [1, 1], "size": [0, 0],
             "color": "#1b2236", "children": tabs + contents + dots + [
                 {"name": "objNotEnoughtGold", "type": "image", "active": False, "anchor": [0.5, 0.5],
                  "size": [280, 56], "color": "#000000d0", "raycast": False,
                  "children": [text("txtNotEnoughtGold", "金币不足!", 26, color="#ffd233")]}]}
    preview = {"name": "previewArea", "type": "group", "anchorMin": [0, 0], "anchorMax": [0.42, 1],
               "size": [0, -170], "pos": [0, -85],
               "children": [text("txtPreviewName", "", 30, anchorMin=[0, 0], anchorMax=[1, 0], pivot=[0.5, 0],
                                 pos=[0, 16], size=[0, 40])]}
    frame = [{"name": "previewTop", "type": "image", "anchorMin": [0, 1], "anchorMax": [0.42, 1], "pivot": [0.5, 1],
              "size": [0, 170], "color": "#1b2236"},
             {"name": "btnBack", "type": "button", "anchor": [0, 1], "pivot": [0, 1], "pos": [20, -88],
              "size": [120, 70], "color": "#3a4566",
              "children": [text("btnBackIcon", "\uf060", 36, font="icons")]}]
    return {"screen": "ShopCharacter", "sortOrder": 5, "referenceResolution": [1280, 720], "match": 0.5,
            "widgets": [preview] + frame + [panel]}


def upgrade():
    items = []
    for k, (stat, icon, label) in enumerate([("Speed", "\uf0e4", "速度"), ("AtkSpeed", "\uf0e7", "攻速")]):
        n = "item" + stat
        items.append({
            "name": n, "type": "image", "anchor": [1, 0], "pivot": [1, 0], "pos": [0, (1 - k) * 112],
            "size": [170, 104], "color": "#1b2236d8", "raycast": False,
            "children": [
                text(n + "Icon", icon, 24, font="icons", anchorMin=[0, 1], anchorMax=[0, 1], pivot=[0, 1],
                     pos=[8, -6], size=[30, 30], color="#ffd233"),
                text(n + "Name", label, 22, anchorMin=[0, 1], anchorMax=[1, 1], pivot=[0, 1], pos=[40, -6],
                     size=[-44, 30], align="left"),
                text(n + "_txtLevel", "等级1", 20, anchorMin=[1, 1], anchorMax=[1, 1], pivot=[1, 1], pos=[-8, -6],
                     size=[70, 30], align="right", color="#c8d2ff"),
                {"name": n + "_btnAction", "type": "button", "anchor": [0.5, 0], "pivot": [0.5, 0], "pos": [0, 8],
                 "size": [154, 50], "color": "#3a9a45",
                 "children": [text(n + "_btnActionIcon", "\uf155", 22, font="icons", anchorMin=[0, 0],
                                   anchorMax=[0, 1], pivot=[0, 0.5], pos=[12, 0], size=[30, 0]),
                              text(n + "_txtPrice", "50", 24, pos=[14, 0])]},
                {"name": n + "_btnWatchVideo", "type": "button", "anchor": [0.5, 0], "pivot": [0.5, 0], "pos": [0, 8],
                 "size": [154, 50], "color": "#c0504d",
                 "children": [text(n + "_btnWatchVideoIcon", "\uf03d", 22, font="icons", anchorMin=[0, 0],
                                   anchorMax=[0, 1], pivot=[0, 0.5], pos=[12, 0], size=[30, 0]),
                              text(n + "_txtVideo", "免费", 24, pos=[14, 0])]},
            ]})
    # Bottom right, beside the play button in a landscape and a portrait window alike.
    return {"screen": "UIUpgrade", "sortOrder": 1, "referenceResolution": [1280, 720], "match": 0.5,
            "widgets": [{"name": "panelUpgrade", "type": "group", "anchor": [1, 0], "pivot": [1, 0],
                         "pos": [-12, 16], "size": [170, 216], "children": items}]}


for name, layout in (("ShopCharacter", shop()), ("UIUpgrade", upgrade())):
    with open(os.path.join(ROOT, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(layout, f, ensure_ascii=False, indent=1)
        f.write("\n")

# The shop's preview figure: the player template's model with its look (SkinChanger) and its
# animation, without the body that walks, fights and collides in a level.
TEMPLATES = os.path.join(ROOT, "..", "templates")
with open(os.path.join(TEMPLATES, "character_human.json"), encoding="utf-8") as f:
    human = json.load(f)
model = next(c for c in human["children"] if c["name"] == "Model")
model["components"] = [c for c in model["components"] if c["type"] == "SkinChanger"]
preview = {"name": "preview_character",
           "components": [c for c in human["components"] if c["type"] in ("Animator", "FigureAnimator")],
           "children": [model]}
with open(os.path.join(TEMPLATES, "preview_character.json"), "w", encoding="utf-8") as f:
    json.dump(preview, f, ensure_ascii=False, indent=2)
    f.write("\n")
