#!/usr/bin/env python3
"""Selects an API environment file in the application's settings file ("SelectedEnvironment").

    select-environment.py SETTINGS_FILE ENVIRONMENT_FILE
"""

import os
import sys
import xml.etree.ElementTree as ElementTree


def main():
    settings_path, environment_path = sys.argv[1], os.path.abspath(sys.argv[2])
    if os.path.exists(settings_path):
        tree = ElementTree.parse(settings_path)
        root = tree.getroot()
    else:
        root = ElementTree.Element("PROPERTIES")
        tree = ElementTree.ElementTree(root)
    for value in root.findall("VALUE"):
        if value.get("name") == "SelectedEnvironment":
            value.set("val", environment_path)
            break
    else:
        ElementTree.SubElement(root, "VALUE", {"name": "SelectedEnvironment", "val": environment_path})
    os.makedirs(os.path.dirname(settings_path), exist_ok=True)
    temporary = settings_path + ".tmp"
    tree.write(temporary, encoding="UTF-8", xml_declaration=True)
    os.replace(temporary, settings_path)


if __name__ == "__main__":
    main()
