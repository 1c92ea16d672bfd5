# Run by "cmake --install" and by cpack: installs a udev rule. Rules of a
# distribution package belong in /usr/lib/udev/rules.d, rules installed from
# source in /etc/udev/rules.d; the prefix installed to tells which one this is
# (cpack installs to /usr). A rule may name the probe program, which lies in the
# program folder below that prefix.
#
# Set before: udev_rule_source (the rule, "@PADWRIGHT_PROBE@" where it names
# the probe), udev_rule_name, udev_rules_dir (empty: chosen by the prefix),
# udev_program_dir (program folder relative to the prefix), udev_work_dir.
if(udev_rules_dir)
  set(rules_dir "${udev_rules_dir}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(rules_dir "/usr/lib/udev/rules.d")
else()
  set(rules_dir "/etc/udev/rules.d")
endif()
file(READ "${udev_rule_source}" rule_text)
string(REPLACE "@PADWRIGHT_PROBE@"
       "${CMAKE_INSTALL_PREFIX}/${udev_program_dir}/padwright-switch-probe" rule_text "${rule_text}")
file(MAKE_DIRECTORY "${udev_work_dir}")
file(WRITE "${udev_work_dir}/${udev_rule_name}" "${rule_text}")
# file(INSTALL) puts DESTDIR (cpack's staging folder) before the folder itself.
file(INSTALL DESTINATION "${rules_dir}" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${udev_work_dir}/${udev_rule_name}")
