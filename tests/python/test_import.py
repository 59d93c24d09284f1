import velmic


def test_module_imports_with_empty_docstring():
    assert velmic.__doc__ == ""
