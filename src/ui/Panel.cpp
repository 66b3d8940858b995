/*
 * Registers the panel's layout properties: all of TWinControl's first, then the two bevels, looked
 * up by name in one shared table, and the bevel width as an integer.
 */
#include "ui/Panel.h"

#include "ui/LayoutClass.h"

void TPanel::DefineProperties(TLayoutProperties& p)
{
    TWinControl::DefineProperties(p);
    // The four bevel names a layout may write, built once and used for both BevelOuter and
    // BevelInner.
    static const std::map<std::string, TBevelCut, std::less<>> bevels = {
        {"bvNone", TBevelCut::bvNone}, {"bvLowered", TBevelCut::bvLowered},
        {"bvRaised", TBevelCut::bvRaised}, {"bvSpace", TBevelCut::bvSpace}};
    p.Add<TPanel>("BevelOuter", [](TPanel& c, const TLayoutValue& v) { c.SetBevelOuter(v.AsEnum(bevels)); });
    p.Add<TPanel>("BevelInner", [](TPanel& c, const TLayoutValue& v) { c.SetBevelInner(v.AsEnum(bevels)); });
    p.Add<TPanel>("BevelWidth", [](TPanel& c, const TLayoutValue& v) { c.SetBevelWidth(v.AsInt()); });
}
