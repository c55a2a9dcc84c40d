(
z_xm like "王%"
or z_bz = "他说""好"""
or z_first_byyx = '北京大学'
)
