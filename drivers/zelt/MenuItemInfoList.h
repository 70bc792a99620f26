/*
 * Holds the menu items with their order deadline and prices, and finds one by item and type
 * together with a linear search.
 */
#pragma once

#include "foundation/DateTimeValue.h"

#include <QList>
#include <QString>

// Today's menu items of a controller; an item's position is its access plan.
class TMeniItemInfo {
public:
    TMeniItemInfo(TDateTime _day, TDateTime _orderMaxDateTime, int _index, int _menuItem, int _menuType,
                  const QString& _mealText, const QString& _prices)
        : day(_day), orderMaxDateTime(_orderMaxDateTime), index(_index), menuItem(_menuItem), menuType(_menuType),
          mealText(_mealText), prices(_prices)
    {
    }
    TDateTime day, orderMaxDateTime;
    int index, menuItem, menuType;
    QString mealText, prices;
};

class TMenuItemInfoList : public QList<TMeniItemInfo> {
public:
    // Returns null when no entry matches both numbers. The pointer leads into the list, so a later
    // change of the list can invalidate it.
    const TMeniItemInfo* FindByMenuItemAndType(int menuItem, int menuType) const
    {
        const int i = FindIndexByMenuItemAndType(menuItem, menuType);
        return i < 0 ? nullptr : &at(i);
    }
    // With duplicates the lowest position wins.
    int FindIndexByMenuItemAndType(int menuItem, int menuType) const
    {
        for (int i = 0; i < size(); ++i)
            if (at(i).menuItem == menuItem && at(i).menuType == menuType)
                return i;
        return -1;
    }
};
