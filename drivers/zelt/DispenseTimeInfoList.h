/*
 * Holds time windows with their menu type and two side dishes, and finds the first window of a
 * menu type by a linear search.
 */
#pragma once

#include "foundation/DateTimeValue.h"

#include <QList>

// Dispense times kept for the access plans of controllers.
class TDispenseTimeInfo {
public:
    TDispenseTimeInfo(TDateTime _timeFrom, TDateTime _timeTo, int _menuType, int _sideDish1, int _sideDish2)
        : timeFrom(_timeFrom), timeTo(_timeTo), menuType(_menuType), sideDish1(_sideDish1), sideDish2(_sideDish2)
    {
    }
    TDateTime timeFrom, timeTo;
    int menuType, sideDish1, sideDish2;
};

class TDispenseTimeInfoList : public QList<TDispenseTimeInfo> {
public:
    // Returns null when nothing matches. The pointer leads into the list's own storage, so do not
    // keep it across a change of the list.
    const TDispenseTimeInfo* FindByMenuType(int menuType) const
    {
        const int i = FindIndexByMenuType(menuType);
        return i < 0 ? nullptr : &at(i);
    }
    int FindIndexByMenuType(int menuType) const
    {
        for (int i = 0; i < size(); ++i)
            if (at(i).menuType == menuType)
                return i;
        return -1;
    }
};
