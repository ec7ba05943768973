// A small compiled resource container for runtime tests.
#include "sample_resources.h"

#include "platform/data/resource_format.h"

namespace data_test {

// Fills template structures in memory, passes each through its encoder and hands the results to
// writeContainer, which returns the bytes of the whole container. The game argument ends up in two
// places, string 40003 and the text of the top-level popup, so a test that passes another name
// sees both change. An id is unique only together with its type: the menu and the raw data both
// use 107.
std::vector<std::uint8_t> sampleContainer(const std::u16string& game) {
    using plat::ResType;
    using Kind = plat::MenuItemTemplate::Kind;
    namespace fmt = plat::resfmt;
    const auto type = [](ResType t) { return static_cast<std::uint16_t>(t); };

    std::vector<plat::MenuItemTemplate> menu(1);
    menu[0].kind = Kind::Popup;
    menu[0].text = game;
    // Children that set no kind below, such as New Game, rely on the default kind of the template.
    menu[0].children.resize(3);
    menu[0].children[0].text = u"New Game";
    menu[0].children[0].command = 40004;
    menu[0].children[1].kind = Kind::Separator;
    menu[0].children[2].kind = Kind::Popup;
    menu[0].children[2].text = u"Language";
    menu[0].children[2].children.resize(1);
    menu[0].children[2].children[0].text = u"English";
    menu[0].children[2].children[0].command = 3000;

    plat::DialogTemplate dialog;
    dialog.caption = u"About";
    dialog.width = 131;
    dialog.height = 63;
    dialog.fontFace = u"Tahoma";
    dialog.fontPoints = 9;
    dialog.style = 0x90C00840;
    dialog.controls.resize(2);
    dialog.controls[0].kind = plat::DialogControlTemplate::Kind::CText;
    dialog.controls[0].x = 19;
    dialog.controls[0].y = 5;
    dialog.controls[0].w = 92;
    dialog.controls[0].h = 16;
    dialog.controls[0].text = u"Quorble 1.0\nBrellix";
    dialog.controls[1].kind = plat::DialogControlTemplate::Kind::Button;
    dialog.controls[1].id = 1;
    dialog.controls[1].text = u"Ok";

    std::vector<plat::Accelerator> keys(1);
    keys[0].ctrl = true;
    keys[0].key = u'Q';
    keys[0].command = 8;

    // String 40009 has an empty payload, so tests can look up an entry that exists but holds
    // nothing.
    return fmt::writeContainer({
        {type(ResType::String), 40003, fmt::encodeString(game)},
        {type(ResType::String), 40009, {}},
        {type(ResType::Accelerators), 106, fmt::encodeAccelerators(keys)},
        {type(ResType::Menu), 107, fmt::encodeMenu(menu)},
        {type(ResType::Dialog), 177, fmt::encodeDialog(dialog)},
        {type(ResType::RcData), 107, {107, 0, 3, 0}},
        {type(ResType::Image), 127, {'G', 'I', 'F', '8', '9', 'a'}},
    });
}

}  // namespace data_test
