#pragma once
// Every key of the language table, in the order the three columns declare them.
// X(key) is expanded once per key; the Localisation fields are rus_/eng_/curr_ + key.
#define HV_TEXT_KEYS(X)                                                                            \
  X(tutorial_1)                                                                                    \
  X(tutorial_2) X(tutorial_3) X(tutorial_4) X(tutorial_5) X(tutorial_6) X(tutorial_7) X(           \
      tutorial_8) X(tutorial_9) X(tutorial_10) X(tutorial_11) X(tutorial_12) X(tutorial_13)        \
      X(tutorial_14) X(tutorial_15) X(tutorial_16) X(offline_gross_head_1) X(offline_gross_head_2) \
          X(offline_gross_desc) X(offline_gross_x2) X(play_for_start) X(settings) X(clear) X(home) \
              X(building_process) X(resources) X(house_name_1) X(house_name_2) X(house_name_3)     \
                  X(house_name_4) X(house_name_5) X(house_name_6) X(house_name_7) X(house_name_8)  \
                      X(house_name_9) X(house_name_10) X(house_name_11) X(house_name_12)           \
                          X(house_name_13) X(shop) X(special) X(money) X(cars) X(speed) X(power)   \
                              X(cargo) X(res_1) X(res_2) X(res_3) X(res_4) X(res_5) X(res_6)       \
                                  X(res_7) X(res_8) X(res_9) X(res_10) X(res_11) X(res_12)         \
                                      X(res_13) X(res_14) X(res_15) X(res_16) X(car_1) X(car_2)    \
                                          X(car_3) X(car_4) X(car_5) X(car_6) X(car_7) X(car_8)    \
                                              X(car_9) X(car_10) X(car_11) X(car_12) X(car_13)     \
                                                  X(car_14) X(car_15) X(loading) X(need_materials) \
                                                      X(choose_material) X(brake) X(gas)
