/*
 * Replaces and frees the record's five owned behaviour items. Each setter deletes the item held
 * before it stores the new one, and the destructor deletes whatever is left.
 */
#include "MainUIParameters.h"

#include "IBehaviorItemManager.h"

// Slots never set are still null, and deleting null does nothing, so a partly filled record can be
// destroyed too.
MainUIParameters::~MainUIParameters() {
    delete baseUIBehaviorItem1_;
    delete baseUINtfBehaviorItem1_;
    delete baseUIBehaviorItem2_;
    delete baseUINtfBehaviorItem2_;
    delete baseUIBehaviorItem3_;
}

void MainUIParameters::SetBaseUIBehaviorItem1(IBehaviorItemManager* item) {
    // Setting the pointer already held must change nothing; without this test the item would be
    // deleted and then stored as a dangling pointer.
    if (item != baseUIBehaviorItem1_) {
        delete baseUIBehaviorItem1_;
        baseUIBehaviorItem1_ = item;
    }
}

void MainUIParameters::SetBaseUINtfBehaviorItem1(IBehaviorItemManager* item) {
    if (item != baseUINtfBehaviorItem1_) {
        delete baseUINtfBehaviorItem1_;
        baseUINtfBehaviorItem1_ = item;
    }
}

void MainUIParameters::SetBaseUIBehaviorItem2(IBehaviorItemManager* item) {
    if (item != baseUIBehaviorItem2_) {
        delete baseUIBehaviorItem2_;
        baseUIBehaviorItem2_ = item;
    }
}

void MainUIParameters::SetBaseUINtfBehaviorItem2(IBehaviorItemManager* item) {
    if (item != baseUINtfBehaviorItem2_) {
        delete baseUINtfBehaviorItem2_;
        baseUINtfBehaviorItem2_ = item;
    }
}

void MainUIParameters::SetBaseUIBehaviorItem3(IBehaviorItemManager* item) {
    if (item != baseUIBehaviorItem3_) {
        delete baseUIBehaviorItem3_;
        baseUIBehaviorItem3_ = item;
    }
}
