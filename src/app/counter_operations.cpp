/*
 * Bundles the five counter functions into the operation table the main window runs, in the
 * struct's field order.
 */
#include "app/counter_operations.h"

#include "counter/add_points.h"
#include "counter/enrol_member.h"
#include "counter/look_up_card.h"
#include "counter/redeem_points.h"
#include "counter/undo_last_entry.h"

namespace keppora::app {

CounterOperations TheCounterOperations() {
    return {&LookUpCard, &AddPoints, &RedeemPoints, &EnrolMember, &UndoLastEntry};
}

}  // namespace keppora::app
