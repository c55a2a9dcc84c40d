( NOT z_xb = 1) AND (z_bz = "a""b")
